"""Local mode: the shell starts the bundled demo web application as its child on a free loopback
port and shows its overview; a server that stops by itself ends in one alert with the end of
its log, and the application ends after its button."""

import os
import signal

import desktop
from desktop import check, check_equal, start_app, wait_for


def emberly_processes():
    return {pid: command for pid, command in desktop.group_processes().items()
            if "emberly.cli" in command}


def test_the_demo_overview_is_served_by_a_loopback_child():
    app = start_app()
    app.wait_for_page_text("Welcome to Hearthmill")
    check_equal(app.title(), desktop.TITLE, "the window title in local mode")
    server = desktop.server_child(app.pid)
    check(server is not None, "the overview came from a child of the application")
    command = desktop.children_of(app.pid)[server]
    check(command[1:5] == ["-m", "emberly.cli", "web", "--port"] and command[5].isdigit(),
          "the child runs the demo web application: %r" % command)
    port = int(command[5])
    # Drawing without the GPU, the window's process loads no GL driver; the server inherits none
    # of the switches the shell sets for its own processes.
    with open("/proc/%d/maps" % app.pid, encoding="utf-8") as f:
        drivers = {name for name in ("libEGL_mesa", "swrast_dri", "libLLVM") if name in f.read()}
    check_equal(drivers, set(), "GL drivers loaded by the window's process")
    inherited = set(desktop.environment_of(server)) & set(desktop.UrlHandler.SHELL_ONLY_VARIABLES)
    check_equal(inherited, set(), "the shell's own switches in the server's environment")
    # The web process reads the font configuration the shell wrote, inside its sandbox.
    web = desktop.web_processes(app.pid)
    check(web, "a web process under the application")
    font_config = desktop.environment_of(web[0]).get("FONTCONFIG_FILE", "")
    check(os.path.isabs(font_config), "the web process's FONTCONFIG_FILE: %r" % font_config)
    with open("/proc/%d/root%s" % (web[0], font_config), encoding="utf-8") as f:
        check("<include" in f.read(), "the configuration as the sandbox shows it")
    check_equal(app.page_address(), "http://127.0.0.1:%d/" % port, "the page's address")
    check_equal(os.path.realpath(os.readlink("/proc/%d/cwd" % server)),
                os.path.realpath(desktop.SOURCE_DIR or desktop.INFO["EmberlyProject"]),
                "the child's working folder")
    # The tabs of the demo are pages of the same server.
    desktop.do_action(app.element("tab-more"), "jump", "click")
    wait_for(app.page_address, "the More tab", until=lambda a: a.endswith("/?tab=more"))
    app.element("notify")  # one of the More tab's buttons

    app.signal(signal.SIGTERM)
    check_equal(app.wait_exit(), 0, "the exit status after SIGTERM")
    wait_for(lambda: desktop.is_running(server), "the server child %d to end" % server,
             timeout=5, until=lambda running: not running)
    check_equal(emberly_processes(), {}, "Python server processes left behind")


def failing_server(lines):
    """A server that prints (stream, line) pairs, then exits at once with status 3."""
    return """
        import sys
        for stream, line in %r:
            print(line, file=getattr(sys, stream), flush=True)
        sys.exit(3)
    """ % (lines,)


# What the server prints before it exits; blank lines do not count towards the tail.
PRINTED = [("stdout", "starting the server (%d)" % n) for n in range(1, 9)] + [
    ("stdout", ""),
    ("stderr", "Traceback (most recent call last):"),
    ("stderr", '  File "cli.py", line 7, in <module>'),
    ("stderr", ""),
    ("stderr", "OSError: the roaster database is locked"),
    ("stdout", ""),
    ("stdout", "line after the error"),
    ("stderr", "last line"),
]
LOG = "".join(line + "\n" for _, line in PRINTED)
TAIL = [line for _, line in PRINTED if line][-12:]

# (LANGUAGE, the alert's title, its buttons, the one that ends)
FAILURE_ALERTS = [
    (None, "The Hearthmill server stopped.", ["Open Log", "Quit"], "Quit"),
    ("zh_CN", "炉边豆舍服务停止了。", ["打开日志", "退出"], "退出"),
]


def test_a_server_that_exits_at_once_shows_its_log_tail_then_ends():
    project = desktop.make_project(failing_server(PRINTED))
    for language, title, buttons, button in FAILURE_ALERTS:
        app = start_app({"EMBERLY_PROJECT": project}, language=language)
        alert = app.wait_for_dialog()
        check_equal(desktop.role(alert), "alert", "the kind of dialog")
        labels = wait_for(lambda: app.dialog_labels(alert), "the alert's texts",
                          until=lambda texts: len(texts) >= 2)
        check_equal(labels[0], title, "the alert's title")
        check_equal(labels[1].split("\n"), TAIL, "the alert's detail (the log's last lines)")
        check_equal(app.dialog_buttons(alert), buttons, "the alert's buttons")
        # Both outputs went to the log, emptied at each start.
        with open(desktop.log_path(), encoding="utf-8") as log:
            check_equal(log.read(), LOG, "the server log")
        check(app.exit_status() is None, "the application waits for the answer")
        app.click_button(alert, button)
        check_equal(app.wait_exit(what="the application to end after %s" % button), 0,
                    "the exit status after %s" % button)
        check_equal(emberly_processes(), {}, "server processes left behind")


if __name__ == "__main__":
    desktop.run_cases(
        test_the_demo_overview_is_served_by_a_loopback_child,
        test_a_server_that_exits_at_once_shows_its_log_tail_then_ends,
    )
