"""Shut-down: SIGTERM to the program -> every process of its tree gone, a second after the first
page; the shell in local mode with the demo server (its server child is part of the tree), the
peer MiniBrowser on the same page of the server started alone."""

import os
import signal
import time

from figures import Figures
from harness import identity, is_alive, on_minibrowser, on_shell, reap_orphans, wait_for

NAME = "shutdown"
ORDER = 40
DEFAULT_RUNS = 5
TITLE = "Shut-down (SIGTERM → every process of the tree gone)"
PEER = "MiniBrowser --enable-sandbox on the same page"
GOAL = 2.0
SETTLE = 1.0


def time_to_end(program):
    program.loaded_at()
    time.sleep(SETTLE)
    tree = [ident for ident in map(identity, program.tree()) if ident]
    began = time.monotonic()
    os.kill(program.pid, signal.SIGTERM)

    def gone():
        program.process.poll()
        reap_orphans(keep=(program.pid,))
        return not any(is_alive(ident) for ident in tree)

    wait_for(gone, "every process of %s's tree to end" % program.name, timeout=15, interval=0.001)
    return time.monotonic() - began


def shell_run(session):
    return on_shell(session, time_to_end)


def peer_run(session):
    return on_minibrowser(session, time_to_end)


def measure(session, runs, options):
    figures = Figures()
    for run in range(runs):
        if run % 2 == 0:
            mine, theirs = shell_run(session), peer_run(session)
        else:
            theirs = peer_run(session)
            mine = shell_run(session)
        figures.add("local mode, demo server", "s", mine, theirs, goal=GOAL)
        options.progress("%s run %d: shell %.3f s, MiniBrowser %.3f s" % (
            NAME, run + 1, mine, theirs))
    return figures
