"""The server child's processes never outlive the shell, and the shell never waits for them with
its window frozen: while a child deaf to SIGTERM is being stopped after Quit the window keeps
answering, a second Quit changes nothing, and the child and a grandchild in its group are gone
at the end; a signal while the shell is still starting ends it in order; and coming back to
this computer after a switch gives the new server its whole time to answer, however long the
first one was probed."""

import os
import signal
import time

from gi.repository import Gio, GLib

import desktop
from desktop import check, check_equal, start_app, wait_for

# Before serving its page: leave a grandchild deaf to SIGTERM in the group, then note each SIGTERM
# beside the code and go on; both write their pids there.
STUBBORN_START = """
    import os
    import signal
    import time

    here = os.path.dirname(os.path.abspath(__file__))
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    grandchild = os.fork()
    if grandchild == 0:
        while True:
            time.sleep(60)

    def note_sigterm(number, frame):
        open(os.path.join(here, "sigterm"), "a").close()

    signal.signal(signal.SIGTERM, note_sigterm)
    with open(os.path.join(here, "pids.partial"), "w") as f:
        f.write("%d %d" % (os.getpid(), grandchild))
    os.rename(os.path.join(here, "pids.partial"), os.path.join(here, "pids"))
"""


def read_pids(project):
    try:
        with open(os.path.join(project, "emberly", "pids"), encoding="utf-8") as f:
            return [int(pid) for pid in f.read().split()]
    except (OSError, ValueError):
        return None


def action_answers_within(action, seconds):
    """Activates the application action over the session bus and polls for the reply until the
    deadline; whether a reply came by then is the answer."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    replies = []

    def replied(connection, result):
        try:
            replies.append(connection.call_finish(result))
        except GLib.Error as error:
            replies.append(error)

    bus.call(desktop.APP_ID, desktop.OBJECT_PATH, "org.gtk.Actions", "Activate",
             GLib.Variant("(sava{sv})", (action, [], {})), None,
             Gio.DBusCallFlags.NO_AUTO_START, 10000, None, replied)
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while not replies and time.monotonic() < deadline:
        while context.iteration(False):
            pass
        time.sleep(0.01)
    check(not any(isinstance(reply, GLib.Error) for reply in replies),
          "the reply to %s: %r" % (action, replies))
    return bool(replies)


def test_the_window_answers_while_a_deaf_child_is_stopped_and_nothing_outlives_quit():
    project = desktop.page_server_project("<h1>Stubborn server</h1>",
                                          before_serving=STUBBORN_START)
    app = start_app({"EMBERLY_PROJECT": project})
    app.wait_for_page_text("Stubborn server")
    child, grandchild = wait_for(lambda: read_pids(project), "the server's pids")
    check(desktop.is_running(child) and desktop.is_running(grandchild),
          "the child and the grandchild run")
    check_equal(os.getpgid(grandchild), child, "the grandchild's process group")

    app.activate_action("quit")
    wait_for(lambda: os.path.exists(os.path.join(project, "emberly", "sigterm")),
             "the server to be sent SIGTERM")
    # A second Quit while the shell waits for the child starts no second wait.
    app.activate_action("quit")
    check(desktop.is_running(child) and app.exit_status() is None,
          "the shell still waits for the deaf child")
    check(action_answers_within("zoomReset", 0.5),
          "a menu action answers within 0.5 s while the server is being stopped")

    check_equal(app.wait_exit(), 0, "the exit status after Quit")
    for pid, who in ((child, "child"), (grandchild, "grandchild")):
        wait_for(lambda: desktop.is_running(pid), "the server's %s %d to end" % (who, pid),
                 timeout=5, until=lambda running: not running)


def catches(pid, number):
    """Whether the process has a handler installed for the signal (its SigCgt mask)."""
    try:
        with open("/proc/%d/status" % pid, encoding="utf-8") as f:
            for line in f:
                if line.startswith("SigCgt:"):
                    return bool(int(line.split()[1], 16) & (1 << (number - 1)))
    except OSError:
        pass
    return False


def test_a_signal_as_soon_as_the_shell_catches_it_ends_the_shell_in_order():
    # The signal comes while the shell is still starting: before its window and its server.
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGTERM):
        name = signal.Signals(number).name
        app = start_app()
        began = time.monotonic()
        # Polled far finer than wait_for does: the point is to come before the launch is done.
        while not catches(app.pid, number):
            check(app.exit_status() is None and time.monotonic() - began < 10,
                  "the shell catches %s" % name)
            time.sleep(0.001)
        print("  %s caught %.3f s after the start" % (name, time.monotonic() - began))
        app.signal(number)
        status = app.wait_exit(what="the application to end after an early %s" % name)
        check_equal(status, 0, "the exit status after an early %s" % name)
        check_equal({pid: command for pid, command in desktop.group_processes().items()
                     if "emberly.cli" in command}, {},
                    "server processes after an early %s" % name)


# The first start answers every probe with 503; the second binds its port only this long after
# it starts, and until then every probe is refused.
LATE_BINDING_SECONDS = 12
# Probes of the first start before the switch: a count carried on to the second start would give
# up on it before it binds (61 probes 0.25 s apart in all).
FIRST_START_PROBES = 24

LATE_SERVER = """
    import argparse
    import http.server
    import os
    import time

    here = os.path.dirname(os.path.abspath(__file__))
    first_start = not os.path.exists(os.path.join(here, "started-once"))
    open(os.path.join(here, "started-once"), "a").close()
    PAGE = b"<h1>Late server</h1>"

    class Handler(http.server.BaseHTTPRequestHandler):
        # Each request is logged to standard error, so into the server log.
        def do_HEAD(self):
            self.send_response(503 if first_start else 200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(PAGE)))
            self.end_headers()

        def do_GET(self):
            self.do_HEAD()
            self.wfile.write(PAGE)

    parser = argparse.ArgumentParser()
    parser.add_argument("command")
    parser.add_argument("--port", type=int, required=True)
    port = parser.parse_args().port
    if not first_start:
        time.sleep(%d)
    http.server.HTTPServer(("127.0.0.1", port), Handler).serve_forever()
""" % LATE_BINDING_SECONDS


def refused_probes():
    try:
        with open(desktop.log_path(), encoding="utf-8", errors="replace") as f:
            return f.read().count('"HEAD / HTTP/1.1" 503')
    except OSError:
        return 0


def test_back_to_this_computer_after_a_switch_gives_the_new_server_its_whole_time():
    from test_remote_server import connect_through_the_dialog

    project = desktop.make_project(LATE_SERVER, "late-project")
    app = start_app({"EMBERLY_PROJECT": project})
    window = app.main_window()
    wait_for(refused_probes, "%d probes of the first start" % FIRST_START_PROBES,
             until=lambda count: count >= FIRST_START_PROBES)
    connect_through_the_dialog(app, "127.0.0.3:9")
    # The title changes once the first server is gone and the switch is done.
    wait_for(lambda: desktop.window_name(window), "the switch to the remote server",
             until=lambda name: name == desktop.TITLE + " — 127.0.0.3")
    app.activate_action("useThisMac")

    app.wait_for_page_text("Late server", timeout=LATE_BINDING_SECONDS + 8)
    check_equal([desktop.role(d) for d in app.dialogs()], [],
                "dialogs when the late server is shown")
    check(app.exit_status() is None, "the application still runs")


if __name__ == "__main__":
    desktop.run_cases(
        test_the_window_answers_while_a_deaf_child_is_stopped_and_nothing_outlives_quit,
        test_a_signal_as_soon_as_the_shell_catches_it_ends_the_shell_in_order,
        test_back_to_this_computer_after_a_switch_gives_the_new_server_its_whole_time,
    )
