"""The window's frame on GNOME's compositor, where a window cannot place itself: the size saved
under "EmberlyMain" stays the same over restarts (no growth by the decorations the client draws),
and after maximising and back, as the user does it with the compositor's shortcuts, the window
has its size again, within the monitor's work area."""

import pyatspi

import desktop
import wayland_desktop
from desktop import check, check_equal, start_app, wait_for
from wayland_desktop import DOWN, MONITOR, SUPER, UP, CompositorLog, RemoteDesktop, main_window_of


def saved_frame():
    text = desktop.read_defaults().get("EmberlyMain")
    return tuple(int(part) for part in text.split()) if isinstance(text, str) else None


def web_view_size(app):
    extents = app.document().queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    return (extents.width, extents.height)


def saved_maximized():
    return desktop.read_defaults().get("EmberlyMainMaximized")


def fits_the_work_area(frame):
    _, _, width, height = frame
    return 0 < width <= MONITOR[2] and 0 < height <= MONITOR[3]


def settled_start():
    """Starts the application and waits until the compositor has placed its window and the
    frame is saved; returns the app, the compositor's name of the window and the saved frame."""
    log = CompositorLog()
    app = start_app()
    app.document()
    main = main_window_of(log)
    return app, main, log, wait_for(saved_frame, "the frame to be saved")


def test_restarts_and_maximising_and_back_keep_the_size():
    user = RemoteDesktop()
    app, main, log, first = settled_start()
    check(fits_the_work_area(first), "the first frame %r fits the monitor" % (first,))
    # The window's size as the compositor sees it, without the shadows the client draws.
    window_size = wait_for(lambda: log.frames().get(main), "the window's frame")[2:]
    app.stop()
    first_size = saved_frame()[2:]
    for restart in range(1, 4):
        app, main, log, frame = settled_start()
        # The compositor gives the window the size it was closed with.
        wait_for(lambda: log.frames().get(main), "the window's frame after restart %d" % restart,
                 until=lambda f: f and f[2:] == window_size)
        app.stop()
        check_equal(saved_frame()[2:], first_size, "the size saved at the end of restart %d"
                    % restart)

    app, main, log, frame = settled_start()
    wait_for(log.focused, "the window to have the focus", until=lambda f: f == main)
    normal_web_view = web_view_size(app)
    user.keys(SUPER, UP)
    wait_for(saved_maximized, "the maximised state to be saved", until=lambda m: m == 1)
    wait_for(lambda: log.frames().get(main), "the window to fill the work area",
             until=lambda f: f and f[2:] == MONITOR[2:])
    user.keys(SUPER, DOWN)
    wait_for(saved_maximized, "the normal state to be saved", until=lambda m: m == 0)
    # The compositor does not log the size it gives back; the web view and the saved frame say it.
    wait_for(lambda: web_view_size(app), "the web view to have its normal size again",
             until=lambda size: size == normal_web_view)
    back = wait_for(saved_frame, "the normal size saved again",
                    until=lambda f: f and f[2:] == first_size)
    check(fits_the_work_area(back), "the frame %r fits the work area" % (back,))
    app.stop()
    check_equal(saved_frame()[2:], first_size, "the size saved at the end")
    check_equal(saved_maximized(), 0, "the state saved at the end")


if __name__ == "__main__":
    wayland_desktop.check_wayland()
    desktop.run_cases(test_restarts_and_maximising_and_back_keep_the_size)
