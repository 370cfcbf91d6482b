"""What the end-to-end tests on Wayland add to desktop.py: the application on GNOME's compositor
(run-in-wayland starts it), where windows are placed, focused and minimised, read from the
compositor's debug log, and launches as a desktop makes them, with a startup id the compositor
knows. A Wayland client cannot learn where its windows are, and xdotool does not reach it: the
tests drive the application through its D-Bus actions and AT-SPI.
"""

import os
import re

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gio, Gtk  # noqa: E402

import desktop  # noqa: E402
from desktop import check, wait_for  # noqa: E402

# The virtual monitor run-in-wayland gives the compositor.
MONITOR = (0, 0, 1600, 1000)

_CONSTRAINING = re.compile(r"GEOMETRY: Constraining (W\d+) in ")
_CONSTRAINED = re.compile(r"GEOMETRY: info->current is (-?\d+),(-?\d+) \+(\d+),(\d+) after ")
_TRANSIENT = re.compile(r"STACK: Constraining (W\d+) above (W\d+) due to transiency")
_SHOWN = re.compile(r"WINDOW_STATE: (Showing|Hiding) window (W\d+)\b")
_ATTENTION = re.compile(r"WINDOW_OPS: Marking (W\d+) as needing attention")
_FOCUS = re.compile(r"FOCUS: \* Focus --> (\S+)")


def check_wayland():
    """The test runs in run-in-wayland's desktop and the compositor is up."""
    check(os.environ.get("GDK_BACKEND") == "wayland" and "HEARTHMILL_MUTTER_LOG" in os.environ,
          "not on run-in-wayland's desktop (tests/e2e/run-in-wayland)")
    check(os.path.exists(os.path.join(os.environ["XDG_RUNTIME_DIR"],
                                      os.environ["WAYLAND_DISPLAY"])),
          "no Wayland compositor is listening")


class CompositorLog:
    """What the compositor says about the windows it manages from a point of its log on. Its
    windows are named W0, W1, ... in the order they were made."""

    def __init__(self):
        self.path = os.environ["HEARTHMILL_MUTTER_LOG"]
        self.start = os.path.getsize(self.path)

    def lines(self):
        with open(self.path, "rb") as f:
            f.seek(self.start)
            text = f.read().decode("utf-8", errors="replace")
        return text.split("\n")

    def frames(self):
        """{window: (x, y, width, height)}: where the compositor last put each window, without
        the shadows the client draws around it."""
        frames, current = {}, None
        for line in self.lines():
            found = _CONSTRAINING.search(line)
            if found:
                current = found.group(1)
                continue
            found = _CONSTRAINED.search(line)
            if found and current:
                frames[current] = tuple(int(part) for part in found.groups())
        return frames

    def windows(self):
        """The windows made since the log point, oldest first."""
        seen = []
        for line in self.lines():
            for found in re.finditer(r"\b(W\d+)\b", line):
                if found.group(1) not in seen:
                    seen.append(found.group(1))
        return seen

    def transients_of(self, parent):
        return [found.group(1) for found in map(_TRANSIENT.search, self.lines())
                if found and found.group(2) == parent]

    def hidden(self, window):
        """Whether the compositor last hid the window (minimised it), or None."""
        state = None
        for found in map(_SHOWN.search, self.lines()):
            if found and found.group(2) == window:
                state = found.group(1) == "Hiding"
        return state

    def focused(self):
        focus = None
        for found in map(_FOCUS.search, self.lines()):
            if found:
                focus = found.group(1)
        return focus

    def asked_for_attention(self, window):
        return any(found and found.group(1) == window
                   for found in map(_ATTENTION.search, self.lines()))


def main_window_of(log):
    """The compositor's name of the application's first window, once it has a frame."""
    def first():
        windows = [w for w in log.windows() if w in log.frames()]
        return windows[0] if windows else None
    return wait_for(first, "the compositor to place the main window")


def dialog_over(log, main):
    """The newest window the compositor keeps above main as its transient, and its frame."""
    def newest():
        transients = [w for w in log.transients_of(main) if w in log.frames()]
        return transients[-1] if transients else None
    return wait_for(newest, "a dialog transient for the main window %s" % main)


def centred_over(inner, outer, slack=2):
    """Whether inner lies inside outer, centred across it (GNOME's compositor puts a dialog at
    the top of its window, centred horizontally)."""
    x, y, width, height = inner
    ox, oy, owidth, oheight = outer
    inside = x >= ox and y >= oy and x + width <= ox + owidth and y + height <= oy + oheight
    return inside and abs((x + width / 2) - (ox + owidth / 2)) <= slack


def launch_context():
    """A launch context of this process's own Wayland connection, as a desktop's launcher has:
    each startup id it gives is announced to the compositor first (gtk_shell1.notify_launch),
    so that the window of that launch may take the focus."""
    Gtk.init([])
    display = Gdk.Display.get_default()
    check(display is not None and "Wayland" in type(display).__name__,
          "the test's own Wayland connection (got %r)" % display)
    return display.get_app_launch_context()


def announced_startup_id(context):
    """A startup id the compositor knows, for a launch of the application."""
    info = Gio.AppInfo.create_from_commandline(desktop.EXECUTABLE, "hearthmill",
                                               Gio.AppInfoCreateFlags.SUPPORTS_STARTUP_NOTIFICATION)
    startup_id = context.get_startup_notify_id(info, [])
    # The request reaches the compositor once the connection is flushed.
    Gdk.Display.get_default().flush()
    check(startup_id, "a startup id from the launch context")
    return startup_id
