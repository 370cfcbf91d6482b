"""First page: from the spawn to the page's load event, on the fixture page and the demo
overview, with fresh folders and with the folders of the run before kept (a user's second
start). The shell starts its own server (local mode); the peers are the server started alone
(spawn -> its first answer) and, on that running server, MiniBrowser, Chromium's app window and
GNOME Web, each with folders of its own. GNOME Web's kept profile brings back its earlier
windows, so it runs with a fresh profile only."""

from figures import Figures
from harness import PEERS, Desktop

NAME = "first-page"
ORDER = 10
DEFAULT_RUNS = 5
TITLE = "First page (spawn → load event)"
PEER = "server alone, and on it MiniBrowser --enable-sandbox, Chromium --app, GNOME Web, same page"
# As if the server's start cost nothing: the limit of a perfect overlap.
GOAL = 1.1
# What a user would open instead, with its own server already running.
GOALS = {("chromium", "fresh"): 0.9, ("chromium", "kept"): 0.9, ("minibrowser", "kept"): 0.8}
# Which peers run with which folders.
PEER_FOLDERS = {"minibrowser": 2, "chromium": 2, "epiphany": 1}


def fresh_then_kept(count=2):
    """A private desktop with fresh folders, then (count 2) one that keeps those folders; each
    closed after its turn, the folders removed at the end."""
    folder = None
    try:
        for _ in range(count):
            desktop = Desktop(folder)
            folder = desktop.folder
            try:
                yield desktop
            finally:
                desktop.close()
    finally:
        Desktop.remove_folder(folder)


def shell_runs(session, page):
    """Seconds to the first page with fresh folders, then with those folders kept."""
    times = []
    for desktop in fresh_then_kept():
        shell = session.start_shell(desktop, page)
        try:
            times.append(shell.first_page())
        finally:
            shell.stop()
    return times


def peer_runs(session, page, peer):
    """[(server alone, the peer)] with fresh folders, then (for all but GNOME Web) kept."""
    times = []
    for desktop in fresh_then_kept(PEER_FOLDERS[peer]):
        server = session.start_server(page, desktop.env)
        try:
            browser = session.start_peer(peer, desktop, server)
            try:
                times.append((server.ready, browser.first_page()))
            finally:
                browser.stop()
        finally:
            server.stop()
    return times


def all_peer_runs(session, page):
    return {peer: peer_runs(session, page, peer) for peer in PEERS}


def measure(session, runs, options):
    figures = Figures()
    for page, page_name in (("fixture", "fixture page"), ("demo", "demo overview")):
        for run in range(runs):
            # Alternate which goes first, so neither always meets a warmer machine.
            if run % 2 == 0:
                shell = shell_runs(session, page)
                peers = all_peer_runs(session, page)
            else:
                peers = all_peer_runs(session, page)
                shell = shell_runs(session, page)
            for index, (folders, mine) in enumerate(zip(("fresh", "kept"), shell)):
                what = "%s, %s folders" % (page_name, folders)
                server, browser = peers["minibrowser"][index]
                figures.add(what + ": vs the slower of the two", "s", mine, max(server, browser),
                            goal=GOAL)
                figures.add(what + ": vs server + MiniBrowser", "s", mine, server + browser)
                for peer, label in PEERS.items():
                    if index < len(peers[peer]):
                        figures.add("%s: vs %s" % (what, label), "s", mine,
                                    peers[peer][index][1], goal=GOALS.get((peer, folders)))
            options.progress("%s %s run %d: shell %s, server %s, %s" % (
                NAME, page, run + 1, " / ".join("%.3f" % t for t in shell),
                " / ".join("%.3f" % s for s, _ in peers["minibrowser"]),
                ", ".join("%s %s" % (PEERS[p], " / ".join("%.3f" % b for _, b in peers[p]))
                          for p in PEERS)))
    return figures
