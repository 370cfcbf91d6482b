"""A failed start is no dead end: the fatal alert shows the end of the server's log as written
(monospace, left-aligned, selectable), keeps Quit as its default button, and its Open Log
button hands the log file to the desktop's default handler without closing the alert; a Python
package the web application lacks is named, with the command that installs it; behind the alert
the start page keeps its text but no longer shows progress."""

import os

import pyatspi
from gi.repository import GLib

import desktop
from desktop import check, check_equal, start_app, wait_for

TRACEBACK = [
    "Traceback (most recent call last):",
    '  File "/srv/emberly/cli.py", line 7, in <module>',
    "    main()",
    "OSError: the roaster database is locked",
]
SERVER = """
    import sys
    print(%r, file=sys.stderr, flush=True)
    sys.exit(1)
""" % "\n".join(TRACEBACK)

# (LANGUAGE, the side button, the default button)
LANGUAGES = [(None, "Open Log", "Quit"), ("zh_CN", "打开日志", "退出")]


def buttons_of(alert):
    return desktop.descendants(alert, lambda o: desktop.role(o) == "push button")


def text_attributes(label):
    text = desktop.fresh(label).queryText()
    attributes, _, _ = text.getAttributeRun(0, True)
    return dict(pair.split(":", 1) for pair in attributes)


def local_path(address):
    return GLib.filename_from_uri(address)[0] if address.startswith("file:") else address


def test_fatal_alert_shows_the_log_and_opens_it_without_closing():
    handler = desktop.UrlHandler()
    project = desktop.make_project(SERVER)
    for language, open_log, quit in LANGUAGES:
        app = start_app({"EMBERLY_PROJECT": project}, language=language)
        alert = app.wait_for_dialog()
        labels = wait_for(lambda: desktop.descendants(alert,
                                                      lambda o: desktop.role(o) == "label"),
                          "the alert's texts", until=lambda found: len(found) >= 2)
        check_equal(desktop.text_of(labels[1]).split("\n"), TRACEBACK, "the log's tail as written")
        detail = labels[1]
        # GTK makes a label focusable exactly when its text can be selected.
        check(desktop.has_state(detail, pyatspi.STATE_FOCUSABLE), "the tail is selectable")
        attributes = text_attributes(detail)
        check_equal(attributes.get("family-name"), "monospace", "the tail's font family")
        check_equal(attributes.get("justification"), "left", "the tail's justification")
        check_equal(app.dialog_buttons(alert), [open_log, quit], "the buttons, the default last")
        default = [b.name for b in buttons_of(alert) if desktop.has_state(b, pyatspi.STATE_IS_DEFAULT)]
        check_equal(default, [quit], "the default button")

        before = len(handler.opened())
        app.click_button(alert, open_log)
        wait_for(handler.opened, "the log to be handed to the desktop",
                 until=lambda opened: len(opened) > before)
        # GIO gives a handler of local files their path.
        check_equal([local_path(opened) for opened in handler.opened()[before:]],
                    [desktop.log_path()], "what the desktop was given")
        check(desktop.has_state(alert, pyatspi.STATE_SHOWING) and app.exit_status() is None,
              "the alert stays open after Open Log")

        app.click_button(alert, quit)
        check_equal(app.wait_exit(what="the application to end after %s" % quit), 0,
                    "the exit status after %s" % quit)


def test_a_missing_package_is_named_with_the_command_that_installs_it():
    project = desktop.make_project("import hearthmill_absent_package\n")
    venv = os.path.join(project, ".venv")
    command = "python3 -m venv %s && %s/bin/pip install hearthmill_absent_package" % (venv, venv)
    hints = [
        (None, "The web application needs the Python package “hearthmill_absent_package”. "
               "Install it into the code folder's environment:"),
        ("zh_CN", "网页应用需要 Python 包“hearthmill_absent_package”。请把它安装到代码文件夹的环境里："),
    ]
    for language, hint in hints:
        app = start_app({"EMBERLY_PROJECT": project}, language=language)
        alert = app.wait_for_dialog()
        labels = wait_for(lambda: app.dialog_labels(alert), "the alert's texts",
                          until=lambda found: len(found) >= 2)
        lines = labels[1].split("\n")
        check_equal(lines[:2], [hint, "  " + command], "the hint and its command")
        check_equal(lines[-1], "ModuleNotFoundError: No module named 'hearthmill_absent_package'",
                    "the end of the log below the hint")
        app.activate_action("quit")
        check_equal(app.wait_exit(), 0, "the exit status after Quit")


def progress_indicators(app):
    return desktop.descendants(app.document(), lambda o: desktop.role(o) == "progress bar")


def test_the_start_page_stands_still_behind_the_alert():
    # While the start is under way, its page shows progress.
    app = start_app({"EMBERLY_PROJECT": desktop.make_project(desktop.SILENT_SERVER, "silent")})
    wait_for(lambda: (app.page_text().strip(), len(progress_indicators(app))),
             "the start page with its progress indicator",
             until=lambda found: found == ("Starting Hearthmill…", 1))
    app.stop()

    app = start_app({"EMBERLY_PROJECT": desktop.make_project(SERVER)})
    app.wait_for_dialog()
    wait_for(lambda: (app.page_text().strip(), len(progress_indicators(app))),
             "the start page's text without progress behind the alert",
             until=lambda found: found == ("Starting Hearthmill…", 0))
    app.activate_action("quit")
    check_equal(app.wait_exit(), 0, "the exit status after Quit")


if __name__ == "__main__":
    desktop.run_cases(test_fatal_alert_shows_the_log_and_opens_it_without_closing,
                      test_a_missing_package_is_named_with_the_command_that_installs_it,
                      test_the_start_page_stands_still_behind_the_alert)
