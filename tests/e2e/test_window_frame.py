"""The window's frame: its first size and place, the frame saved under "EmberlyMain" in the user
defaults, restored at the next start and fitted to the screen; under a window manager, restarts
that keep the frame with its decorations, the maximised state kept beside it, and iconifying."""

import os

import gi
import pyatspi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402

import desktop
from desktop import check, check_equal, start_app, wait_for

SCREEN = (0, 0, 1600, 1200)


def web_view_extents(app):
    extents = app.document().queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (extents.x, extents.y, extents.width, extents.height)


# The colour of a window in GTK's own theme, Adwaita, which these desktops leave as it is.
ADWAITA_WINDOW = "srgb(246,245,244)"


def colour_at(x, y):
    path = desktop.screenshot("colour-at")
    return desktop.run(["convert", path, "-format", "%%[pixel:p{%d,%d}]" % (x, y),
                        "info:"]).stdout.strip()


def saved_frame():
    text = desktop.read_defaults().get("EmberlyMain")
    return tuple(int(part) for part in text.split()) if isinstance(text, str) else None


def inside_screen(frame):
    x, y, width, height = frame
    return x >= SCREEN[0] and y >= SCREEN[1] and x + width <= SCREEN[2] and y + height <= SCREEN[3]


def test_first_start_is_centred_with_a_1280_by_860_web_view():
    app = start_app()
    _, _, width, height = wait_for(lambda: web_view_extents(app), "the web view's size",
                                   until=lambda e: e[2:] == (1280, 860))
    frame = app.geometry()
    x, y, frame_width, frame_height = frame
    check(frame_width == width and frame_height > height,
          "the window %r holds the web view and the menu bar above it" % (frame,))
    check(abs(x - (SCREEN[2] - frame_width) // 2) <= 1 and
          abs(y - (SCREEN[3] - frame_height) // 2) <= 1, "the window %r is centred" % (frame,))
    # Drawn in the desktop's theme, which the shell loads only once the web process is on its
    # way: the window's colour at the menu bar's empty end.
    bar = app.menu_bar().queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    wait_for(lambda: colour_at(bar.x + bar.width - 8, bar.y + bar.height // 2),
             "the menu bar in Adwaita's window colour", until=lambda c: c == ADWAITA_WINDOW)
    # The frame is saved once it has settled.
    wait_for(saved_frame, "the saved frame to be the window's %r" % (frame,),
             until=lambda saved: saved == frame)


# (saved "EmberlyMain", the window's frame at the next start)
SAVED_FRAMES = [
    ("100 80 900 600", (100, 80, 900, 600)),      # on the screen: restored as it was
    ("0 0 4000 3000", (0, 0, 1600, 1200)),        # larger than the screen: fitted to it
    ("1200 1000 800 600", (800, 600, 800, 600)),  # partly off the screen: moved onto it
    ("-300 -200 1000 700", (0, 0, 1000, 700)),
]


def test_saved_frame_is_restored_and_fitted_to_the_screen():
    for saved, expected in SAVED_FRAMES:
        desktop.reset_user_state()
        desktop.write_defaults({"EmberlyMain": saved})
        app = start_app()
        app.document()
        frame = wait_for(app.geometry, "the window's frame %r for a saved %r" % (expected, saved),
                         until=lambda f: f == expected)
        check(inside_screen(frame), "the window %r lies on the screen" % (frame,))
        app.stop()


def test_moved_and_resized_frame_is_saved_and_comes_back():
    app = start_app()
    window = app.main_window()
    app.document()
    desktop.run(["xdotool", "windowsize", str(window), "1000", "700"])
    desktop.run(["xdotool", "windowmove", str(window), "40", "30"])
    wait_for(app.geometry, "the window to move and resize",
             until=lambda f: f == (40, 30, 1000, 700))
    wait_for(saved_frame, "the new frame to be saved", until=lambda f: f == (40, 30, 1000, 700))
    app.stop()
    check_equal(saved_frame(), (40, 30, 1000, 700), "the frame saved at the end")
    again = start_app()
    again.document()
    wait_for(again.geometry, "the frame to come back at the next start",
             until=lambda f: f == (40, 30, 1000, 700))


def wm_state(window):
    return desktop.run(["xprop", "-id", str(window), "WM_STATE"]).stdout


def set_maximized(window, maximized):
    """Asks the window manager to maximise an X window, or to give it back its normal size, as
    a double click on its title bar does."""
    display = Gdk.Display.open(os.environ["DISPLAY"])
    foreign = GdkX11.X11Window.foreign_new_for_display(display, window)
    if maximized:
        foreign.maximize()
    else:
        foreign.unmaximize()
    display.flush()
    display.close()


def outer_frame(window):
    """The X window's frame with the window manager's decorations around it."""
    found = desktop.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"]).stdout
    left, right, top, bottom = (int(part) for part in found.split("=")[1].split(","))
    # xwininfo, as xdotool counts a reparented window's offset in its frame twice.
    info = desktop.run(["xwininfo", "-id", str(window)]).stdout
    values = dict(line.strip().split(": ", 1) for line in info.split("\n") if ": " in line)
    x, y = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
    width, height = int(values["Width"]), int(values["Height"])
    return (x - left, y - top, width + left + right, height + top + bottom)


def net_wm_state(window):
    return desktop.run(["xprop", "-id", str(window), "_NET_WM_STATE"]).stdout


def settled_start():
    """Starts the application and waits until its frame is saved, which it is only once the
    window has its frame with the decorations; returns the app, that frame and the web view's
    size."""
    app = start_app()
    app.document()
    frame = wait_for(saved_frame, "the frame to be saved")
    return app, frame, web_view_extents(app)[2:]


def test_restarts_under_a_window_manager_keep_the_frame():
    with desktop.window_manager():
        app, first_frame, first_size = settled_start()
        check_equal(first_size, (1280, 860), "the web view's size at the first start")
        x, y, width, height = outer_frame(app.main_window())
        check(abs(x - (SCREEN[2] - width) // 2) <= 1 and abs(y - (SCREEN[3] - height) // 2) <= 1,
              "the first window %r is centred with its decorations" % ((x, y, width, height),))
        app.stop()
        for restart in range(1, 4):
            app = start_app()
            app.document()
            # The window settles (its frame is saved again) at the frame it was closed with.
            wait_for(lambda: web_view_extents(app)[2:], "the web view's size after restart %d"
                     % restart, until=lambda s: s == first_size)
            desktop.run(["xdotool", "windowmove", str(app.main_window()), "60", "50"])
            moved = wait_for(saved_frame, "the moved frame to be saved",
                             until=lambda f: f[:2] == (60, 50))
            check_equal(moved[2:], first_frame[2:], "the saved size after restart %d" % restart)
            app.stop()
            check_equal(saved_frame()[2:], first_frame[2:],
                        "the size saved at the end of restart %d" % restart)


def test_a_window_closed_maximised_comes_back_maximised_under_a_window_manager():
    with desktop.window_manager():
        desktop.write_defaults({"EmberlyMain": "100 80 900 600"})
        app = start_app()
        app.document()
        window = app.main_window()
        wait_for(lambda: outer_frame(window), "the window to have the saved frame",
                 until=lambda f: f == (100, 80, 900, 600))
        normal_size = web_view_extents(app)[2:]
        set_maximized(window, True)
        wait_for(lambda: desktop.read_defaults().get("EmberlyMainMaximized"),
                 "the maximised state to be saved", until=lambda m: m == 1)
        app.stop()
        check_equal(saved_frame(), (100, 80, 900, 600), "the normal frame saved beside it")
        again = start_app()
        again.document()
        window = again.main_window()
        wait_for(lambda: net_wm_state(window), "the window to come back maximised",
                 until=lambda s: "MAXIMIZED_HORZ" in s and "MAXIMIZED_VERT" in s)
        set_maximized(window, False)
        wait_for(lambda: desktop.read_defaults().get("EmberlyMainMaximized"),
                 "the normal state to be saved", until=lambda m: m == 0)
        wait_for(lambda: outer_frame(window), "the normal frame back after unmaximising",
                 until=lambda f: f == (100, 80, 900, 600))
        check_equal(web_view_extents(again)[2:], normal_size, "the web view's normal size")
        wait_for(saved_frame, "the normal frame saved again",
                 until=lambda f: f == (100, 80, 900, 600))


def test_minimize_and_hide_iconify_under_a_window_manager():
    with desktop.window_manager():
        for action in ("minimize", "hide"):
            app = start_app()
            frame = app.frame()
            window = app.main_window()
            wait_for(lambda: wm_state(window), "the window to be shown",
                     until=lambda s: "Normal" in s)
            app.activate_action(action, wait=True)
            wait_for(lambda: wm_state(window), "%s to iconify the window" % action,
                     until=lambda s: "Iconic" in s)
            check(desktop.has_state(frame, pyatspi.STATE_ICONIFIED),
                  "AT-SPI reads the window as iconified after %s" % action)
            app.stop()


if __name__ == "__main__":
    desktop.run_cases(
        test_first_start_is_centred_with_a_1280_by_860_web_view,
        test_saved_frame_is_restored_and_fitted_to_the_screen,
        test_moved_and_resized_frame_is_saved_and_comes_back,
        test_minimize_and_hide_iconify_under_a_window_manager,
        test_restarts_under_a_window_manager_keep_the_frame,
        test_a_window_closed_maximised_comes_back_maximised_under_a_window_manager,
    )
