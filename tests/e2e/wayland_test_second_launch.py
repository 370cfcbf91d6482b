"""A second launch on GNOME's compositor, as a desktop's launcher makes it (a click on the
launcher, and a startup id the compositor gives for it), brings back the running application's
minimised window and gives it the focus, instead of only asking for attention."""

import desktop
import wayland_desktop
from desktop import check, check_equal, start_app, wait_for
from wayland_desktop import CompositorLog, Launcher, main_window_of


def test_a_second_launch_brings_back_the_minimised_window():
    log = CompositorLog()
    app = start_app({"EMBERLY_PROJECT": desktop.page_server_project("<p>Running</p>")})
    app.wait_for_page_text("Running")
    main = main_window_of(log)
    app.activate_action("minimize", wait=True)
    wait_for(lambda: log.hidden(main), "the window to be minimised", until=lambda i: i is True)

    launcher = Launcher()
    startup_id = launcher.startup_id()
    second = desktop.run([desktop.EXECUTABLE], timeout=30,
                         env=dict(app.env, DESKTOP_STARTUP_ID=startup_id))
    check_equal(second.returncode, 0, "the second launch's exit status")
    check(app.exit_status() is None, "the first instance runs on")
    wait_for(lambda: (log.hidden(main), log.focused()),
             "the window to come back with the focus", until=lambda s: s == (False, main))
    check(not log.asked_for_attention(main), "the window is raised, not only asking for attention")
    launcher.close()


if __name__ == "__main__":
    wayland_desktop.check_wayland()
    desktop.run_cases(test_a_second_launch_brings_back_the_minimised_window)
