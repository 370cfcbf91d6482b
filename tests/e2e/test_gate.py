"""The window's gate against hostile pages: what a page can hand to the desktop without the
user, a flood of page dialogs, a web process that ends at every load, and a remote server on a
port the web engine refuses."""

import os
import signal

import pyatspi

import desktop
from desktop import check, check_equal, start_app, wait_for

STOP_TITLE = "Don't allow more dialogs from this page"

# On load the page moves itself to other sites by script 200 times, asks for 50 mail addresses
# and 300 frames of another host, then notes that it is done. Its button opens a thousand
# windows and moves the page once more in one click.
FLOOD_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Flood</title></head>
<body><h1>Flood</h1>
<p><button id="flood">Flood</button></p>
<p><a id="after" href="http://example.com/after">After</a></p>
<p><a id="again" href="http://example.com/again">Again</a></p>
<p id="state">loading</p>
<script>
let step = 0;
function next() {
  if (step < 200) {
    location.href = 'http://example.com/script-' + step;
  } else if (step < 250) {
    location.href = 'mailto:flood' + step + '@example.com';
  } else if (step < 550) {
    const frame = document.createElement('iframe');
    frame.src = 'http://example.net/frame-' + step;
    document.body.appendChild(frame);
  } else {
    document.getElementById('state').textContent = 'burst done';
    return;
  }
  step++;
  setTimeout(next, 2);
}
addEventListener('load', next);
document.getElementById('flood').addEventListener('click', function () {
  for (let i = 0; i < 1000; i++) {
    window.open('http://example.org/window-' + i);
  }
  location.href = 'http://example.net/moved';
  document.getElementById('state').textContent = 'flood done';
});
</script></body></html>"""

# A button whose handler opens box after box, the first with a message of ten megabytes.
DIALOG_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Dialogs</title></head>
<body><h1>Dialogs</h1>
<p><button id="boxes">Boxes</button></p>
<p id="state">waiting</p>
<script>
document.getElementById('boxes').addEventListener('click', function () {
  const huge = 'x'.repeat(10000000);
  for (let i = 0; i < 1000; i++) {
    alert(i === 0 ? huge : 'Box ' + i);
  }
  document.getElementById('state').textContent = 'boxes done';
});
</script></body></html>"""


def start_page(page):
    app = start_app({"EMBERLY_PROJECT": desktop.page_server_project(page)})
    return app


def state(app):
    return desktop.text_of(app.element("state")).strip()


def press(app, element_id):
    """Gives the page's element the focus and presses Return in the window, as a user does."""
    element = app.element(element_id)
    element.queryComponent().grabFocus()
    wait_for(lambda: desktop.has_state(element, pyatspi.STATE_FOCUSED),
             "#%s to have the focus" % element_id)
    desktop.key(app.main_window(), "Return")


def click(app, element_id):
    """A real mouse click in the middle of the page's element."""
    extents = app.element(element_id).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x, y = extents.x + extents.width // 2, extents.y + extents.height // 2
    desktop.focus(app.main_window())
    desktop.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"])


def recorders_running(handler):
    """Whether a hand-over to the test's URL handler is still being recorded."""
    return any(any(handler.folder in part for part in command)
               for command in desktop._processes(lambda fields: True).values())


def settled_hand_overs(handler):
    wait_for(lambda: recorders_running(handler), "the URL handler to finish",
             until=lambda running: not running)
    return handler.opened()


def test_only_the_user_hands_addresses_to_the_desktop_once_per_click():
    handler = desktop.UrlHandler()
    app = start_page(FLOOD_PAGE)
    wait_for(lambda: state(app), "the page's burst of script navigations", timeout=60,
             until=lambda text: text == "burst done")
    # A click after the burst: whatever the burst handed over has been decided by then.
    click(app, "flood")
    wait_for(lambda: state(app), "the flood of the click", until=lambda text: text == "flood done")
    wait_for(handler.opened, "the click's one hand-over",
             until=lambda opened: len(opened) >= 1)
    # A click and a key press on links right afterwards are gestures of their own.
    click(app, "after")
    wait_for(handler.opened, "the desktop to be handed http://example.com/after",
             until=lambda opened: "http://example.com/after" in opened)
    press(app, "again")
    wait_for(handler.opened, "the desktop to be handed http://example.com/again",
             until=lambda opened: "http://example.com/again" in opened)
    opened = settled_hand_overs(handler)
    check_equal(len(opened), 3, "hand-overs of the burst, two clicks and a key press: %r"
                % opened[:5])
    check(opened[0] == "http://example.org/window-0", "the click hands over its first window: %r"
          % opened[0])
    check_equal(handler.inherited(), set(), "the shell's own switches in the browser's "
                "environment")
    check_equal([w for w in app.windows() if desktop.role(w) != "frame"], [],
                "the application's other windows")
    check("Flood" in app.page_text(), "the window keeps its page")


def test_a_flood_of_page_dialogs_can_be_stopped():
    app = start_page(DIALOG_PAGE)
    app.wait_for_page_text("Dialogs")
    press(app, "boxes")
    first = app.wait_for_dialog()
    message = app.dialog_labels(first)[0]
    check(len(message) <= 3001 and message.endswith("…"),
          "the ten-megabyte message is clipped (%d characters)" % len(message))
    check_equal(desktop.descendants(first, lambda o: desktop.role(o) == "check box"), [],
                "check boxes of the first dialog")
    app.click_button(first, "OK")

    second = wait_for(lambda: [d for d in app.dialogs() if desktop.descendants(
        d, lambda o: desktop.role(o) == "check box")], "the second dialog with its check box")[0]
    box = desktop.descendants(second, lambda o: desktop.role(o) == "check box")[0]
    check_equal(box.name, STOP_TITLE, "the check box of the second dialog")
    desktop.do_action(box, "click", "toggle", "activate")
    wait_for(lambda: desktop.has_state(box, pyatspi.STATE_CHECKED), "the check box to be on")
    app.click_button(second, "OK")
    # The other 998 are answered at once.
    wait_for(lambda: state(app), "the page's loop to end", until=lambda text: text == "boxes done")
    wait_for(app.dialogs, "no dialog after the stop", until=lambda dialogs: not dialogs)

    # A new load may show dialogs again.
    app.activate_action("reload")
    wait_for(lambda: state(app), "the page loaded anew", until=lambda text: text == "waiting")
    press(app, "boxes")
    # The dialog is modal for the window system, so that it is placed over its window; its grab
    # stays in a window group of its own (test_lifecycle quits with dialogs open).
    app.wait_for_dialog()
    app.stop()


# Where the user presses Ctrl+Q while a page's dialogs keep coming.
QUIT_FROM = {
    "the dialog": lambda app: app.dialog_window(),
    "the main window": lambda app: app.main_window(),
}


def test_quit_ends_the_shell_while_page_dialogs_keep_coming():
    for where, window in QUIT_FROM.items():
        app = start_page(DIALOG_PAGE)
        app.wait_for_page_text("Dialogs")
        press(app, "boxes")
        app.wait_for_dialog()
        desktop.key(window(app), "ctrl+q")
        check_equal(app.wait_exit(what="the shell to end on Ctrl+Q in %s" % where), 0,
                    "the exit status after Ctrl+Q in %s" % where)


def kill_web_process(app):
    killed = wait_for(lambda: desktop.web_processes(app.pid),
                      "the web process of the application")
    for pid in killed:
        os.kill(pid, signal.SIGKILL)
    wait_for(lambda: desktop.web_processes(app.pid), "a new web process",
             until=lambda found: found and not set(found) & set(killed))


def test_a_page_whose_web_process_keeps_ending_gives_way_to_a_message_page():
    app = start_app()
    app.wait_for_page_text("Welcome to Hearthmill")
    for _ in range(2):
        kill_web_process(app)
        app.wait_for_page_text("Welcome to Hearthmill", timeout=15)
    kill_web_process(app)
    text = app.wait_for_page_text("The page stopped working.", timeout=15)
    check("Connect to Server…" in text and "Use This Computer" in text,
          "the message page names the menu items: %r" % text)
    check_equal(app.exit_status(), None, "the application's status")


# Ports WebKit refuses to connect to, whoever listens there.
BLOCKED_PORTS = [6000, 10080]


def test_a_remote_server_on_a_refused_port_shows_the_message_page():
    for port in BLOCKED_PORTS:
        address = "http://127.0.0.2:%d/" % port
        try:
            site = desktop.Site({"/": "<h1>Listening</h1>"}, host="127.0.0.2", port=port)
        except OSError:
            site = None
        desktop.write_defaults({"serverURL": address})
        app = start_app()
        text = app.wait_for_page_text("The server could not be reached.")
        check("127.0.0.2:%d" % port in text, "the message page names the address: %r" % text)
        app.stop()
        if site is not None:
            site.stop()


if __name__ == "__main__":
    desktop.run_cases(
        test_only_the_user_hands_addresses_to_the_desktop_once_per_click,
        test_a_flood_of_page_dialogs_can_be_stopped,
        test_quit_ends_the_shell_while_page_dialogs_keep_coming,
        test_a_page_whose_web_process_keeps_ending_gives_way_to_a_message_page,
        test_a_remote_server_on_a_refused_port_shows_the_message_page,
    )
