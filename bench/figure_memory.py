"""Memory: PSS and USS of each of the shell's processes (UI, web, network, sandbox helpers; not
the server child) 2 s and 6 s after the first page of the demo overview, against MiniBrowser's
on the same page of the server started alone."""

import time

from figures import Figures
from harness import ROLE_ORDER, memory_of, on_minibrowser, on_shell

NAME = "memory"
ORDER = 20
DEFAULT_RUNS = 5
TITLE = "Memory after the first page (demo overview)"
PEER = "MiniBrowser --enable-sandbox, same page"
GOAL = 0.7
MOMENTS = (2.0, 6.0)
MIB = 1024.0


def sample(program, loaded):
    """{moment: {role: (PSS, USS) in MiB}}, the server child left out."""
    samples = {}
    for moment in MOMENTS:
        pause = loaded + moment - time.monotonic()
        if pause > 0:
            time.sleep(pause)
        totals = {}
        for role, pids in program.by_role().items():
            if role == "server":
                continue
            for pid in pids:
                found = memory_of(pid)
                if found:
                    pss, uss = totals.get(role, (0.0, 0.0))
                    totals[role] = (pss + found[0] / MIB, uss + found[1] / MIB)
        samples[moment] = totals
    return samples


def shell_run(session, env_extra=None):
    return on_shell(session, lambda program: sample(program, program.loaded_at()), env_extra)


def peer_run(session):
    return on_minibrowser(session, lambda program: sample(program, program.loaded_at()))


def add(figures, mine, theirs):
    for moment in MOMENTS:
        roles = sorted(set(mine[moment]) | set(theirs[moment]),
                       key=lambda r: (ROLE_ORDER.index(r) if r in ROLE_ORDER else 99, r))
        for index, measure in ((0, "PSS"), (1, "USS")):
            total_mine = sum(v[index] for v in mine[moment].values())
            total_theirs = sum(v[index] for v in theirs[moment].values())
            figures.add("%s %.0f s after: all processes" % (measure, moment), "MiB", total_mine,
                        total_theirs, digits=1, goal=GOAL)
            for role in roles:
                figures.add("%s %.0f s after: %s" % (measure, moment, role), "MiB",
                            mine[moment].get(role, (0.0, 0.0))[index],
                            theirs[moment].get(role, (0.0, 0.0))[index], digits=1)


def measure(session, runs, options):
    figures = Figures()
    for run in range(runs):
        if run % 2 == 0:
            mine = shell_run(session)
            theirs = peer_run(session)
        else:
            theirs = peer_run(session)
            mine = shell_run(session)
        add(figures, mine, theirs)
        options.progress("%s run %d: shell %.1f MiB, MiniBrowser %.1f MiB PSS at 6 s" % (
            NAME, run + 1, sum(v[0] for v in mine[6.0].values()),
            sum(v[0] for v in theirs[6.0].values())))
    return figures
