"""Start-up timeline: for the shell in local mode on the fixture page, the moments of its start
in ms since its exec (the spawn), from the debug lines it writes with G_MESSAGES_DEBUG
(platform/gtk/StartUpMark.h: the monotonic clock, which this benchmark reads too) and the page's
load report. A figure of the shell's own: no peer, no ratio. The last run's whole timeline is
printed below the table.

  bench/run timeline [--runs N]"""

import re

from figure_first_page import fresh_then_kept
from figures import Figures

NAME = "timeline"
ORDER = 15
DEFAULT_RUNS = 3
TITLE = "Start-up timeline (ms since exec, fixture page)"
PEER = "none (the shell's own moments)"
MARK = re.compile(r"start-up mark (\d+) (.*)$")
DEBUG_ENV = {"G_MESSAGES_DEBUG": "Hearthmill"}

_last = {}


def marks(log_path):
    """[(monotonic seconds, what)] of the shell's log, in order."""
    found = []
    with open(log_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            match = MARK.search(line.rstrip("\n"))
            if match:
                found.append((int(match.group(1)) / 1e6, match.group(2)))
    return found


def named(found, page_url):
    """[(moment, name)] with probes numbered and loads told apart (start page, server page)."""
    events, probes = [], 0
    for moment, what in found:
        if what.startswith("request sent HEAD"):
            probes += 1
            what = "probe %d sent" % probes
        elif what.startswith(("request answered HEAD", "request unanswered HEAD")):
            what = "probe %d %s" % (probes, what.split()[1])
        elif what.startswith("load "):
            words = what.split(" ", 2)
            page = "server page" if len(words) > 2 and words[2] == page_url else "start page"
            what = "%s: %s" % (page, " ".join(words[:2]))
        elif what.startswith("child spawned"):
            what = "server spawned"
        elif what.startswith("command spawned"):
            what = "interpreter check spawned"
        elif what == "command ended":
            what = "interpreter check ended"
        events.append((moment, what))
    return events


def one_run(session, desktop, page="fixture"):
    shell = session.start_shell(desktop, page, env_extra=DEBUG_ENV)
    try:
        loaded = shell.loaded_at()
    finally:
        shell.stop()
    found = marks(desktop.path(desktop.session, "shell.log"))
    spawned = [w for _, w in found if w.startswith("request sent HEAD")]
    page_url = spawned[0].split(" ", 3)[3] if spawned else ""
    events = [(shell.spawned, "exec")] + named(found, page_url) + [(loaded, "load event")]
    return [(round((moment - shell.spawned) * 1000, 1), what) for moment, what in events]


def table_moments(timeline):
    """The moments the table shows: all but the probes in between, which only the printed
    timeline lists; the probe that found the server ready is "server answered"."""
    shown = []
    for ms, what in timeline:
        words = what.split()
        if words[0] == "probe" and words[-1] == "answered":
            shown.append((ms, "server answered"))
        elif words[0] != "probe" or what == "probe 1 sent":
            shown.append((ms, what))
    return shown


def measure(session, runs, options):
    figures = Figures()
    for run in range(runs):
        for folders, desktop in zip(("fresh", "kept"), fresh_then_kept()):
            timeline = one_run(session, desktop)
            _last[folders] = timeline
            seen = {}
            for ms, what in sorted(table_moments(timeline)):
                # A second web process, say, is counted: "web process launched (2)".
                seen[what] = seen.get(what, 0) + 1
                name = what if seen[what] == 1 else "%s (%d)" % (what, seen[what])
                figures.add("%s folders: %s" % (folders, name), "ms", ms, None, digits=1)
            probes = sum(1 for _, what in timeline if what.endswith(" sent"))
            options.progress("%s run %d, %s folders: load event at %.1f ms, %d probes" % (
                NAME, run + 1, folders, timeline[-1][0], probes))
    return figures


def notes():
    lines = []
    for folders, timeline in _last.items():
        lines.append("The last run's timeline, %s folders (ms since exec):\n" % folders)
        lines.extend("    %8.1f  %s" % (ms, what) for ms, what in sorted(timeline))
        lines.append("")
    return "\n".join(lines).rstrip()
