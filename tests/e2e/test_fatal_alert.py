"""A failed start is no dead end: the fatal alert shows the end of the server's log as written
(monospace, left-aligned, selectable), keeps Quit as its default button, and its Open Log
button hands the log file to the desktop's default handler without closing the alert, or, on a
desktop that cannot open it, says so with the file's path to copy; a Python package the web
application lacks is named, with the command that installs it; behind the alert the start page
keeps its text but no longer shows progress."""

import os
import shutil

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


# The terminals GIO looks for to start a handler that needs one.
TERMINALS = ("xdg-terminal-exec", "kgx", "gnome-terminal", "mate-terminal", "xfce4-terminal",
             "tilix", "konsole", "nxterm", "color-xterm", "rxvt", "dtterm", "xterm")
TERMINAL_HANDLER = "hearthmill-e2e-terminal-viewer.desktop"
# (LANGUAGE, the side button, what the alert says then)
CANNOT_OPEN = [(None, "Open Log", "The log could not be opened. It is in this file:"),
               ("zh_CN", "打开日志", "无法打开日志。日志文件位于：")]


def only_a_terminal_handler_for_text():
    """Makes the desktop's only handler of text files one that needs a terminal, on a desktop
    that has none."""
    on_path = [name for name in TERMINALS if shutil.which(name)]
    check(not on_path, "a terminal GIO would start is installed: %r" % on_path)
    types = ["text/plain", "text/x-log", "x-scheme-handler/file"]
    applications = os.path.join(desktop.xdg("XDG_DATA_HOME"), "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, TERMINAL_HANDLER), "w", encoding="utf-8") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Terminal viewer\nExec=/bin/true %%f\n"
                "Terminal=true\nMimeType=%s;\nNoDisplay=true\n" % ";".join(types))
    os.makedirs(desktop.xdg("XDG_CONFIG_HOME"), exist_ok=True)
    with open(os.path.join(desktop.xdg("XDG_CONFIG_HOME"), "mimeapps.list"), "w",
              encoding="utf-8") as f:
        f.write("[Default Applications]\n")
        for content_type in types:
            f.write("%s=%s\n" % (content_type, TERMINAL_HANDLER))


def test_a_log_the_desktop_cannot_open_is_named_with_its_path():
    only_a_terminal_handler_for_text()
    project = desktop.make_project(SERVER)
    for language, open_log, message in CANNOT_OPEN:
        app = start_app({"EMBERLY_PROJECT": project}, language=language)
        alert = app.wait_for_dialog()
        wait_for(lambda: app.dialog_buttons(alert), "the alert's buttons",
                 until=lambda buttons: open_log in buttons)
        app.click_button(alert, open_log)
        labels = wait_for(
            lambda: [label for label in desktop.descendants(
                alert, lambda o: desktop.role(o) == "label"
                and desktop.has_state(o, pyatspi.STATE_SHOWING))],
            "the alert to say it could not open the log (%s)" % language,
            until=lambda found: message in [desktop.text_of(label) for label in found])
        texts = [desktop.text_of(label) for label in labels]
        path = labels[texts.index(message) + 1]
        check_equal(desktop.text_of(path), desktop.log_path(), "the path under the message")
        check(desktop.has_state(path, pyatspi.STATE_FOCUSABLE), "the path is selectable")
        check(app.exit_status() is None, "the alert stays open")
        app.activate_action("quit")
        check_equal(app.wait_exit(), 0, "the exit status after Quit")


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
                      test_a_log_the_desktop_cannot_open_is_named_with_its_path,
                      test_a_missing_package_is_named_with_the_command_that_installs_it,
                      test_the_start_page_stands_still_behind_the_alert)
