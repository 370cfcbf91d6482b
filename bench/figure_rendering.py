"""Rendering: the demo's pages as the shell draws them by default (no hardware acceleration)
against the same pages drawn with HEARTHMILL_HARDWARE_ACCELERATION=1: screenshots of the whole
screen once the page has loaded and stopped changing, and the number of pixels that differ.
With --keep-logs the screenshots and the difference images stay in the kept folder."""

import os
import subprocess
import time

from figures import Figures
from harness import BenchError, Desktop, wait_for

NAME = "rendering"
ORDER = 50
DEFAULT_RUNS = 1
TITLE = "Rendering without hardware acceleration (pixels of the screen that differ)"
# The accelerated drawing is what each default one is compared with, not a peer measured the
# same way: a count of differing pixels has nothing to be a ratio of.
PEER = ("none; each default drawing is compared with the same page drawn with "
        "HEARTHMILL_HARDWARE_ACCELERATION=1")
TABS = ("overview", "roasts", "labels", "profiles", "more")
ACCELERATED = {"HEARTHMILL_HARDWARE_ACCELERATION": "1"}
# Width x height + left + top, on the 1600 x 1200 screen with the window in its middle.
PAGE_MIDDLE = "800x400+400+300"
# A screen with no more colours than this in the page's area shows no page drawn.
BLANK_COLOURS = 8
# What the table cannot say: which of the two drew no page at all.
_notes = []
# A difference of more than this share of the colour range (percent) is one an eye could see;
# the two ways of drawing anti-alias text edges a shade apart.
VISIBLE = 10


def screenshot(desktop, path):
    subprocess.run(["import", "-display", desktop.env["DISPLAY"], "-window", "root", path],
                   check=True, capture_output=True, timeout=30)


def same_image(a, b):
    return differing_pixels(a, b)[0] == 0


def differing_pixels(a, b, difference=None, fuzz=0):
    """(pixels that differ by more than fuzz percent of the colour range, pixels compared),
    from ImageMagick's compare."""
    found = subprocess.run(["compare", "-fuzz", "%d%%" % fuzz, "-metric", "AE", a, b,
                            difference or "null:"], capture_output=True, text=True, timeout=60)
    if found.returncode not in (0, 1):
        raise BenchError("compare failed: %s" % found.stderr.strip())
    size = subprocess.run(["identify", "-format", "%w %h", a], capture_output=True, text=True,
                          check=True, timeout=30).stdout.split()
    return int(float(found.stderr.split()[0])), int(size[0]) * int(size[1])


def settled_shot(desktop, folder, name):
    """A screenshot once the screen has stayed the same for a second (three shots in a row,
    half a second apart): a page drawn late (compositing starts after the load event) is not
    taken for a blank one."""
    final = os.path.join(folder, name + ".png")
    latest = os.path.join(folder, name + "-latest.png")
    screenshot(desktop, final)
    same = [0]

    def settled():
        time.sleep(0.5)
        screenshot(desktop, latest)
        if same_image(final, latest):
            same[0] += 1
        else:
            same[0] = 0
            os.replace(latest, final)
        return same[0] >= 2

    wait_for(settled, "the screen to settle", timeout=20, interval=0)
    os.remove(latest)
    return final


def colours_of(path):
    """The number of distinct colours in the middle of the screen, where every page of the
    demo has text (the menu bar above has text of its own)."""
    found = subprocess.run(["convert", path, "-crop", PAGE_MIDDLE, "+repage", "-format", "%k",
                            "info:"], capture_output=True, text=True, check=True, timeout=60)
    return int(found.stdout.strip())


def notes():
    if not _notes:
        return ""
    return "Rendering: " + "; ".join(_notes) + "."


def shot_of(session, tab, env_extra, folder, name):
    desktop = Desktop()
    try:
        server = session.start_server("demo", desktop.env)
        try:
            shell = session.start_shell(desktop, "demo", remote=server.url + "?tab=" + tab,
                                        env_extra=env_extra)
            shell.report = server.report
            try:
                shell.loaded_at()
                return settled_shot(desktop, folder, name)
            finally:
                shell.stop()
        finally:
            server.stop()
    finally:
        desktop.remove()


def measure(session, runs, options):
    figures = Figures()
    folder = os.path.join(session.scratch, "rendering")
    os.makedirs(folder, exist_ok=True)
    for run in range(runs):
        for tab in TABS:
            plain = shot_of(session, tab, None, folder, "%s-%d-default" % (tab, run))
            accelerated = shot_of(session, tab, ACCELERATED, folder,
                                  "%s-%d-accelerated" % (tab, run))
            differing, compared = differing_pixels(
                plain, accelerated, os.path.join(folder, "%s-%d-difference.png" % (tab, run)))
            visible, _ = differing_pixels(plain, accelerated, fuzz=VISIBLE)
            for shot, how in ((plain, "by default"), (accelerated, "with acceleration")):
                if colours_of(shot) <= BLANK_COLOURS:
                    _notes.append("the %s tab drawn %s stayed blank (run %d), so its pixels "
                                  "differ for that reason" % (tab, how, run + 1))
            of = "pixels of %d" % compared
            figures.add("%s tab: pixels that differ at all" % tab, of, differing, None, digits=0)
            figures.add("%s tab: pixels that differ by more than %d %%" % (tab, VISIBLE), of,
                        visible, None, digits=0)
            options.progress("%s %s: %d (%d by more than %d %%) of %d pixels differ" % (
                NAME, tab, differing, visible, VISIBLE, compared))
    return figures
