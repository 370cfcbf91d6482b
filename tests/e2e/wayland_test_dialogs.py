"""Dialogs on GNOME's compositor: a page's alert, the address dialog and the fatal alert at
start-up each open over the main window (transient for it, centred across it), not at the
screen's corner."""

import desktop
import wayland_desktop
from desktop import check, start_app, wait_for
from wayland_desktop import CompositorLog, centred_over, dialog_over, main_window_of

ALERT_PAGE = """<!DOCTYPE html><title>Alert</title><p>A page with an alert</p>
<script>setTimeout(function () { alert("Over the window"); }, 300);</script>"""



def wait_centred_over_main(log, main, dialog, what):
    def frames():
        found = log.frames()
        return found.get(dialog), found.get(main)
    wait_for(frames, "%s (%s) to be centred over the main window (%s)" % (what, dialog, main),
             until=lambda f: f[0] and f[1] and centred_over(f[0], f[1]))


def answer(app, button):
    dialog = app.wait_for_dialog()
    app.click_button(dialog, button)
    wait_for(app.dialogs, "the dialog to close", until=lambda found: not found)


def test_a_page_alert_and_the_address_dialog_open_over_the_window():
    log = CompositorLog()
    app = start_app({"EMBERLY_PROJECT": desktop.page_server_project(ALERT_PAGE)})
    main = main_window_of(log)
    alert = dialog_over(log, main)
    wait_for(lambda: app.dialog_labels(app.wait_for_dialog()), "the page's alert",
             until=lambda labels: "Over the window" in labels)
    wait_centred_over_main(log, main, alert, "the page's alert")
    answer(app, "OK")

    app.activate_action("connectToServer")
    address = wait_for(lambda: [w for w in log.transients_of(main) if w != alert],
                       "the address dialog's window")[-1]
    wait_centred_over_main(log, main, address, "the address dialog")
    answer(app, "Cancel")
    check(app.exit_status() is None, "the application runs on")


def test_the_fatal_alert_at_start_up_opens_over_the_window():
    log = CompositorLog()
    # A project folder without the server's code: the alert comes while the window is only
    # being shown.
    app = start_app({"EMBERLY_PROJECT": desktop.scratch_folder("empty-project")})
    main = main_window_of(log)
    fatal = dialog_over(log, main)
    wait_centred_over_main(log, main, fatal, "the fatal alert")


if __name__ == "__main__":
    wayland_desktop.check_wayland()
    desktop.run_cases(
        test_a_page_alert_and_the_address_dialog_open_over_the_window,
        test_the_fatal_alert_at_start_up_opens_over_the_window,
    )
