"""The window's frame: its first size and place, the frame saved under "EmberlyMain" in the user
defaults, restored at the next start and fitted to the screen; and iconifying under a window
manager."""

import os
import subprocess

import pyatspi

import desktop
from desktop import check, check_equal, start_app, wait_for

SCREEN = (0, 0, 1600, 1200)


def web_view_extents(app):
    extents = app.document().queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (extents.x, extents.y, extents.width, extents.height)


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


def window_manager_running():
    found = desktop.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout
    return "window id" in found


def wm_state(window):
    return desktop.run(["xprop", "-id", str(window), "WM_STATE"]).stdout


def test_minimize_and_hide_iconify_under_a_window_manager():
    log = open(os.path.join(desktop.scratch_folder("openbox"), "openbox.log"), "wb")
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=log, stderr=log,
                               stdin=subprocess.DEVNULL)
    try:
        wait_for(window_manager_running, "openbox to manage the screen")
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
    finally:
        manager.terminate()
        manager.wait()
        log.close()


if __name__ == "__main__":
    desktop.run_cases(
        test_first_start_is_centred_with_a_1280_by_860_web_view,
        test_saved_frame_is_restored_and_fitted_to_the_screen,
        test_moved_and_resized_frame_is_saved_and_comes_back,
        test_minimize_and_hide_iconify_under_a_window_manager,
    )
