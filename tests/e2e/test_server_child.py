"""The server child's processes never outlive the shell: a child deaf to SIGTERM and a grandchild
in its group are gone after Quit; a signal while the shell is still starting ends it in order;
and coming back to this computer during a switch waits for the new server alone, however late
it binds its port."""

import os
import signal
import time

import desktop
from desktop import check, check_equal, start_app, wait_for

# Before serving its page: ignore SIGTERM and leave a grandchild (deaf to SIGTERM too) in the group;
# both write their pids beside the code.
STUBBORN_START = """
    import os
    import signal
    import time

    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    pids = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pids")
    grandchild = os.fork()
    if grandchild == 0:
        while True:
            time.sleep(60)
    with open(pids + ".partial", "w") as f:
        f.write("%d %d" % (os.getpid(), grandchild))
    os.rename(pids + ".partial", pids)
"""


def read_pids(project):
    try:
        with open(os.path.join(project, "emberly", "pids"), encoding="utf-8") as f:
            return [int(pid) for pid in f.read().split()]
    except (OSError, ValueError):
        return None


def test_a_child_deaf_to_sigterm_and_its_grandchild_are_gone_after_quit():
    project = desktop.page_server_project("<h1>Stubborn server</h1>",
                                          before_serving=STUBBORN_START)
    app = start_app({"EMBERLY_PROJECT": project})
    app.wait_for_page_text("Stubborn server")
    child, grandchild = wait_for(lambda: read_pids(project), "the server's pids")
    check(desktop.is_running(child) and desktop.is_running(grandchild),
          "the child and the grandchild run")
    check_equal(os.getpgid(grandchild), child, "the grandchild's process group")

    began = time.monotonic()
    app.activate_action("quit")
    check_equal(app.wait_exit(), 0, "the exit status after Quit")
    waited = time.monotonic() - began
    for pid, who in ((child, "child"), (grandchild, "grandchild")):
        wait_for(lambda: desktop.is_running(pid), "the server's %s %d to end" % (who, pid),
                 timeout=5, until=lambda running: not running)
    # The shell waits for a deaf child no longer than its bounded wait.
    check(waited < 10, "the shell ended %.1f s after Quit" % waited)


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


# Binds its port only this long after it starts; until then every probe is refused.
LATE_BINDING_SECONDS = 12

LATE_START = """
    import time
    time.sleep(%d)
""" % LATE_BINDING_SECONDS


def test_back_to_this_computer_during_a_switch_waits_for_the_new_server_alone():
    from test_remote_server import connect_through_the_dialog

    project = desktop.page_server_project("<h1>Late server</h1>", before_serving=LATE_START)
    app = start_app({"EMBERLY_PROJECT": project})
    window = app.main_window()
    wait_for(lambda: desktop.server_child(app.pid), "the first server child")
    # Probes of the first start run up a count that a surviving chain would carry on with.
    time.sleep(6)
    connect_through_the_dialog(app, "127.0.0.3:9")
    # Back at once: a retry of the first start's probes is still pending when the second
    # start begins. The title changes when the switch is done.
    began = time.monotonic()
    while desktop.window_name(window) != desktop.TITLE + " — 127.0.0.3":
        check(time.monotonic() - began < 10, "the switch to the remote server ends")
        time.sleep(0.005)
    app.activate_action("useThisMac")

    app.wait_for_page_text("Late server", timeout=LATE_BINDING_SECONDS + 8)
    check_equal([desktop.role(d) for d in app.dialogs()], [],
                "dialogs when the late server is shown")
    check(app.exit_status() is None, "the application still runs")


if __name__ == "__main__":
    desktop.run_cases(
        test_a_child_deaf_to_sigterm_and_its_grandchild_are_gone_after_quit,
        test_a_signal_as_soon_as_the_shell_catches_it_ends_the_shell_in_order,
        test_back_to_this_computer_during_a_switch_waits_for_the_new_server_alone,
    )
