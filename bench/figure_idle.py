"""Idle: after the first page, a window of 30 s (--idle-seconds) in which nobody touches either
program: voluntary and involuntary context switches and CPU time per process. Remote mode (the
fixture page of a server of the benchmark's own) and local mode (the demo server as the shell's
child), each against MiniBrowser idle on the same page; in local mode the shell's server child
against the demo server started alone. The four programs idle in the same window, each on a
desktop of its own."""

import time

from figures import Figures
from harness import ROLE_ORDER, Desktop, activity_of

NAME = "idle"
ORDER = 30
DEFAULT_RUNS = 3
TITLE = "Idle after the first page"
PEER = "MiniBrowser --enable-sandbox idle on the same page; the server alone"
# Whatever the first page set going (an upload run a second later, say) ends before this.
SETTLE = 3.0


def snapshot(pids):
    return {pid: activity_of(pid) for pid in pids}


def activity(before, after):
    """(voluntary, involuntary, CPU ms) between two snapshots of the same processes; threads
    born in between count from zero (one that ended in between is not seen)."""
    voluntary = involuntary = cpu = 0.0
    for pid, start in before.items():
        end = after.get(pid)
        if start is None or end is None:
            continue
        for tid, (v, i, c) in end.items():
            v0, i0, c0 = start.get(tid, (0, 0, 0.0))
            voluntary += v - v0
            involuntary += i - i0
            cpu += (c - c0) * 1000.0
    return voluntary, involuntary, cpu


def roles_of(programs):
    """{role: [pid]} over the given programs' trees."""
    roles = {}
    for program in programs:
        for role, pids in program.by_role().items():
            roles.setdefault(role, []).extend(pids)
    return roles


def one_window(session, seconds):
    desktops, started = [], []
    try:
        for _ in range(4):
            desktops.append(Desktop())
        remote_site = session.start_server("fixture", desktops[0].env)
        started.append(remote_site)
        peer_remote_site = session.start_server("fixture", desktops[1].env)
        started.append(peer_remote_site)
        peer_server = session.start_server("demo", desktops[3].env)
        started.append(peer_server)
        shell_remote = session.start_shell(desktops[0], "fixture", remote=remote_site.url)
        # The server shown, not a child of the shell's, tells when the page has loaded.
        shell_remote.report = remote_site.report
        started.append(shell_remote)
        browser_remote = session.start_minibrowser(desktops[1], peer_remote_site)
        started.append(browser_remote)
        shell_local = session.start_shell(desktops[2], "demo")
        started.append(shell_local)
        browser_local = session.start_minibrowser(desktops[3], peer_server)
        started.append(browser_local)
        for program in (shell_remote, browser_remote, shell_local, browser_local):
            program.loaded_at()
        time.sleep(SETTLE)
        groups = {
            ("remote", "shell"): roles_of([shell_remote]),
            ("remote", "peer"): roles_of([browser_remote]),
            ("local", "shell"): roles_of([shell_local]),
            ("local", "peer"): roles_of([browser_local]),
        }
        groups[("local", "peer")]["server"] = peer_server.tree()
        before = {key: {role: snapshot(pids) for role, pids in roles.items()}
                  for key, roles in groups.items()}
        time.sleep(seconds)
        after = {key: {role: snapshot(pids) for role, pids in roles.items()}
                 for key, roles in groups.items()}
        return {key: {role: activity(before[key][role], after[key][role]) for role in roles}
                for key, roles in groups.items()}
    finally:
        for program in reversed(started):
            program.stop()
        for desktop in desktops:
            desktop.remove()


def measure(session, runs, options):
    figures = Figures()
    seconds = options.idle_seconds
    for run in range(runs):
        found = one_window(session, seconds)
        for mode in ("remote", "local"):
            mine, theirs = found[(mode, "shell")], found[(mode, "peer")]
            roles = sorted(set(mine) | set(theirs),
                           key=lambda r: (ROLE_ORDER.index(r) if r in ROLE_ORDER else 99, r))
            for role in roles:
                a, b = mine.get(role, (0, 0, 0)), theirs.get(role, (0, 0, 0))
                what = "%s mode, %s" % (mode, role)
                figures.add(what + ": voluntary switches", "per %.0f s" % seconds, a[0], b[0],
                            digits=0)
                figures.add(what + ": involuntary switches", "per %.0f s" % seconds, a[1], b[1],
                            digits=0)
                figures.add(what + ": CPU time", "ms", a[2], b[2], digits=1)
        options.progress("%s run %d: server child %d switches, server alone %d" % (
            NAME, run + 1, found[("local", "shell")].get("server", (0,))[0],
            found[("local", "peer")].get("server", (0,))[0]))
    return figures
