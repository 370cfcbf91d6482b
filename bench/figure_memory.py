"""Memory: PSS and USS of each of the shell's processes (UI, web, network, sandbox helpers; not
the server child) 2 s and 6 s after the first page of the demo overview, against MiniBrowser's
on the same page of the server started alone, role by role; and the totals against Chromium's
app window and GNOME Web on that page (fresh folders), whose processes divide the work
differently."""

import time

from figures import Figures
from harness import (PEERS, ROLE_ORDER, BenchError, memory_of, on_peer, on_shell,
                     refuse_foreign_sharers)

NAME = "memory"
ORDER = 20
DEFAULT_RUNS = 5
TITLE = "Memory after the first page (demo overview)"
PEER = "MiniBrowser --enable-sandbox (role by role), Chromium --app, GNOME Web, same page"
# The highest ratio of the totals against each peer.
GOALS = {("PSS", "minibrowser"): 0.6, ("USS", "minibrowser"): 0.7, ("PSS", "chromium"): 0.5}
MOMENTS = (2.0, 6.0)
MIB = 1024.0


def prepare(bundle):
    """Before measuring, as the caller (who sees every account's processes): no other program
    may share the browsers' pages."""
    try:
        refuse_foreign_sharers()
    except BenchError as error:
        raise SystemExit("bench/run: memory: %s" % error)


def sample(program, loaded):
    """{moment: {role: (PSS, USS) in MiB}}, the server child left out."""
    samples = {}
    for moment in MOMENTS:
        pause = loaded + moment - time.monotonic()
        if pause > 0:
            time.sleep(pause)
        refuse_foreign_sharers(own=set(program.tree()))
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


def peer_run(session, peer):
    return on_peer(session, peer, lambda program: sample(program, program.loaded_at()))


def peer_runs(session):
    return {peer: peer_run(session, peer) for peer in PEERS}


def total(sampled, index):
    return sum(v[index] for v in sampled.values())


def add(figures, mine, peers):
    theirs = peers["minibrowser"]
    for moment in MOMENTS:
        roles = sorted(set(mine[moment]) | set(theirs[moment]),
                       key=lambda r: (ROLE_ORDER.index(r) if r in ROLE_ORDER else 99, r))
        for index, measure in ((0, "PSS"), (1, "USS")):
            for peer, label in PEERS.items():
                figures.add("%s %.0f s after: all processes vs %s" % (measure, moment, label),
                            "MiB", total(mine[moment], index), total(peers[peer][moment], index),
                            digits=1, goal=GOALS.get((measure, peer)))
            for role in roles:
                figures.add("%s %.0f s after: %s" % (measure, moment, role), "MiB",
                            mine[moment].get(role, (0.0, 0.0))[index],
                            theirs[moment].get(role, (0.0, 0.0))[index], digits=1)


def measure(session, runs, options):
    figures = Figures()
    for run in range(runs):
        if run % 2 == 0:
            mine = shell_run(session)
            peers = peer_runs(session)
        else:
            peers = peer_runs(session)
            mine = shell_run(session)
        add(figures, mine, peers)
        options.progress("%s run %d: PSS at 2 s: shell %.1f MiB, %s" % (
            NAME, run + 1, total(mine[2.0], 0),
            ", ".join("%s %.1f MiB" % (PEERS[p], total(peers[p][2.0], 0)) for p in PEERS)))
    return figures
