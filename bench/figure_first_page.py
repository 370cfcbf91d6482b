"""First page: from the spawn to the page's load event, on the fixture page and the demo
overview, with fresh folders and with the folders of the run before kept (a user's second
start). The shell starts its own server (local mode); the peers are the server started alone
(spawn -> its first answer) and MiniBrowser on that running server."""

from figures import Figures
from harness import Desktop

NAME = "first-page"
ORDER = 10
DEFAULT_RUNS = 5
TITLE = "First page (spawn → load event)"
PEER = "server alone and MiniBrowser --enable-sandbox, same page"
# As if the server's start cost nothing: the limit of a perfect overlap.
GOAL = 1.1


def fresh_then_kept():
    """A private desktop with fresh folders, then one that keeps those folders; each closed
    after its turn, the folders removed at the end."""
    folder = None
    try:
        for _ in range(2):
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


def peer_runs(session, page):
    """[(server alone, MiniBrowser)] with fresh folders, then kept."""
    times = []
    for desktop in fresh_then_kept():
        server = session.start_server(page, desktop.env)
        try:
            browser = session.start_minibrowser(desktop, server)
            try:
                times.append((server.ready, browser.first_page()))
            finally:
                browser.stop()
        finally:
            server.stop()
    return times


def measure(session, runs, options):
    figures = Figures()
    for page, page_name in (("fixture", "fixture page"), ("demo", "demo overview")):
        for run in range(runs):
            # Alternate which of the two goes first, so neither always meets a warmer machine.
            if run % 2 == 0:
                shell = shell_runs(session, page)
                peer = peer_runs(session, page)
            else:
                peer = peer_runs(session, page)
                shell = shell_runs(session, page)
            for folders, mine, (server, browser) in zip(("fresh", "kept"), shell, peer):
                what = "%s, %s folders" % (page_name, folders)
                figures.add(what + ": vs the slower of the two", "s", mine, max(server, browser),
                            goal=GOAL)
                figures.add(what + ": vs server + MiniBrowser", "s", mine, server + browser)
                figures.add(what + ": vs MiniBrowser", "s", mine, browser)
            options.progress("%s %s run %d: shell %s, server %s, MiniBrowser %s" % (
                NAME, page, run + 1, " / ".join("%.3f" % t for t in shell),
                " / ".join("%.3f" % s for s, _ in peer), " / ".join("%.3f" % b for _, b in peer)))
    return figures
