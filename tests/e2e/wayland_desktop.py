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
from gi.repository import Gdk, Gio, GLib, Gtk  # noqa: E402

import desktop  # noqa: E402
from desktop import check, wait_for  # noqa: E402

# Keysyms.
SHIFT = 0xFFE1
SUPER = 0xFFEB
UP = 0xFF52
DOWN = 0xFF54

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
    each startup id it gives is a token the compositor made for it (xdg_activation_v1), which
    lets the launched window take the focus only when it was asked for from the focused window
    right after the user's input there (Launcher)."""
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


class RemoteDesktop:
    """Input as a user gives it, through the compositor's own remote desktop service: what a
    key or a button does reaches the focused window as a real event, and the compositor counts
    it as the user's action. The session lasts as long as this process's bus connection."""

    _NAME = "org.gnome.Mutter.RemoteDesktop"
    _SESSION = "org.gnome.Mutter.RemoteDesktop.Session"
    # evdev's code of the left mouse button.
    LEFT_BUTTON = 0x110

    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.session = self._call("/org/gnome/Mutter/RemoteDesktop", self._NAME,
                                  "CreateSession").unpack()[0]
        self._call(self.session, self._SESSION, "Start")

    def _call(self, path, interface, method, args=None):
        return self.bus.call_sync(self._NAME, path, interface, method, args, None,
                                  Gio.DBusCallFlags.NONE, 5000, None)

    def keys(self, *keysyms):
        """Presses the keys in order and lets them go in reverse, as a shortcut is typed."""
        for keysym in keysyms:
            self._call(self.session, self._SESSION, "NotifyKeyboardKeysym",
                       GLib.Variant("(ub)", (keysym, True)))
        for keysym in reversed(keysyms):
            self._call(self.session, self._SESSION, "NotifyKeyboardKeysym",
                       GLib.Variant("(ub)", (keysym, False)))

    def move_pointer_to(self, x, y):
        """Moves the pointer to a point of the monitor: first against its top left corner,
        which holds it, then from there (without a screen cast only relative moves reach it)."""
        for dx, dy in ((-2 * MONITOR[2], -2 * MONITOR[3]), (x, y)):
            self._call(self.session, self._SESSION, "NotifyPointerMotionRelative",
                       GLib.Variant("(dd)", (float(dx), float(dy))))

    def click(self):
        """A click of the left button wherever the pointer is."""
        for pressed in (True, False):
            self._call(self.session, self._SESSION, "NotifyPointerButton",
                       GLib.Variant("(ib)", (self.LEFT_BUTTON, pressed)))


def _run_pending_events():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


class Launcher:
    """A desktop's launcher, as the user works it: a window of the test's own that the user
    clicks, and a launch from it. The compositor lets a launch take the focus only when its
    startup id was asked for by the focused window with the serial of the user's latest input
    there; one asked for without them only makes the launched window ask for attention. The
    window stays open until the launch is done, as the startup id names it."""

    def __init__(self):
        # The headless compositor has a pointer and a keyboard once input comes from somewhere.
        self.user = RemoteDesktop()
        launch_context()
        self.events = []
        self.window = Gtk.Window(title="Launcher")
        # Large enough to lie under the middle of the monitor, where the click goes.
        self.window.set_default_size(MONITOR[2] - 200, MONITOR[3] - 200)
        self.window.add_events(Gdk.EventMask.BUTTON_PRESS_MASK)
        self.window.connect("event", lambda _widget, event: self.events.append(event.type))
        self.window.show_all()
        wait_for(lambda: (_run_pending_events(), self.window.get_mapped())[1],
                 "the launcher's window to be shown")

    def _wait_for_event(self, event_type, what):
        wait_for(lambda: (_run_pending_events(), event_type in self.events)[1], what)

    def startup_id(self):
        """A startup id for a launch that the user asked for with a click on the launcher."""
        self.user.move_pointer_to(MONITOR[2] // 2, MONITOR[3] // 2)
        self._wait_for_event(Gdk.EventType.ENTER_NOTIFY, "the pointer to enter the launcher")
        self.user.click()
        self._wait_for_event(Gdk.EventType.BUTTON_RELEASE, "the click to reach the launcher")
        # The compositor makes its keyboard with the first key, and the window it focused has
        # the keyboard's focus from then on.
        self.user.keys(SHIFT)
        wait_for(lambda: (_run_pending_events(), self.window.is_active())[1],
                 "the launcher to have the focus")
        return announced_startup_id(self.window.get_display().get_app_launch_context())

    def close(self):
        self.window.destroy()
        _run_pending_events()
