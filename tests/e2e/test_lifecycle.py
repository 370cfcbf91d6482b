"""How the application ends: signals, Quit and Close, also while a modal dialog is open; each
time with status 0 and without leaving its server child behind."""

import signal

import desktop
from desktop import check, check_equal, start_app, wait_for

CONNECT_MESSAGE = "Connect to a Hearthmill server"

WAYS_TO_END = {
    "SIGTERM": lambda app: app.signal(signal.SIGTERM),
    "SIGINT": lambda app: app.signal(signal.SIGINT),
    "Ctrl+Q": lambda app: desktop.key(app.main_window(), "ctrl+q"),
    "the quit action": lambda app: app.activate_action("quit"),
    "the close action": lambda app: app.activate_action("close"),
}

# (whether the modal address dialog is open first, how the application is ended)
ENDINGS = [
    (False, "SIGTERM"),
    (False, "SIGINT"),
    (False, "Ctrl+Q"),
    (False, "the close action"),
    (True, "SIGTERM"),
    (True, "SIGINT"),
    (True, "the quit action"),
]


def test_the_application_ends_in_order():
    for dialog_open, way in ENDINGS:
        case = way + (" with the address dialog open" if dialog_open else "")
        app = start_app()
        app.wait_for_page_text("Welcome to Hearthmill")
        server = wait_for(lambda: desktop.server_child(app.pid), "the server child")
        if dialog_open:
            app.activate_action("connectToServer")
            dialog = app.wait_for_dialog()
            wait_for(lambda: app.dialog_labels(dialog), "the address dialog's text",
                     until=lambda labels: CONNECT_MESSAGE in labels)
        WAYS_TO_END[way](app)
        status = app.wait_exit(what="the application to end after %s" % case)
        check_equal(status, 0, "the exit status after %s" % case)
        wait_for(lambda: desktop.is_running(server), "the server child %d to end after %s"
                 % (server, case), timeout=5, until=lambda running: not running)


def test_a_second_launch_presents_the_running_window():
    first = start_app()
    first.frame()
    second = start_app()
    check_equal(second.wait_exit(what="the second launch to hand over and end"), 0,
                "the second launch's exit status")
    check_equal([desktop.role(w) for w in first.windows()], ["frame"],
                "the running application's windows")
    check(first.exit_status() is None, "the first application still runs")


if __name__ == "__main__":
    desktop.run_cases(
        test_the_application_ends_in_order,
        test_a_second_launch_presents_the_running_window,
    )
