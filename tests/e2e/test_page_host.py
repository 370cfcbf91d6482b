"""What the window does for its page: alert and confirm as window-modal message dialogs, file
inputs through the GTK file chooser, microphone and camera requests, new-window requests (all on
a test bench of the tests' own, fixtures/bench, served as the local server), and the demo's page
coming back when WebKit's web process dies."""

import html
import os
import re
import shutil
import signal
import time

import pyatspi
from gi.repository import GLib

import desktop
from desktop import check, check_equal, start_app, wait_for

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
BENCH_HEADING = "Test bench"

# WebKit's mock capture devices stand in for a microphone and a camera.
MOCK_DEVICES = {"HEARTHMILL_MOCK_CAPTURE_DEVICES": "1"}


def bench_project():
    """A project folder whose server serves the pages of fixtures/bench and logs each request."""
    with open(os.path.join(FIXTURES, "bench_server.py"), encoding="utf-8") as f:
        project = desktop.make_project(f.read(), "bench")
    shutil.copytree(os.path.join(FIXTURES, "bench"), os.path.join(project, "pages"))
    return project


def start_bench(env_extra=None):
    """The application showing the test bench as its local server's page."""
    app = start_app(dict(env_extra or {}, EMBERLY_PROJECT=bench_project()))
    app.wait_for_page_text(BENCH_HEADING)
    return app


def press_by_keyboard(app, element_id, keys="Return"):
    """Gives the page's element the focus and presses the key in the window, as a user does. An
    accessible press could not return while the page's script waits for a dialog's answer."""
    element = app.element(element_id)
    element.queryComponent().grabFocus()
    wait_for(lambda: desktop.has_state(element, pyatspi.STATE_FOCUSED),
             "#%s to have the focus" % element_id)
    desktop.key(app.main_window(), keys)


def result(app, element_id):
    return desktop.text_of(app.element(element_id)).strip()


def wait_for_result(app, element_id, expected):
    return wait_for(lambda: result(app, element_id), "#%s to read %r" % (element_id, expected),
                    until=lambda text: text == expected)


def heading(app):
    found = desktop.first_descendant(app.document(), lambda o: desktop.role(o) == "heading")
    return desktop.text_of(found).strip() if found is not None else None


def transient_for(window):
    """The X window a dialog's window is transient for, or None."""
    found = desktop.run(["xprop", "-id", str(window), "WM_TRANSIENT_FOR"]).stdout
    match = re.search(r"window id # (0x[0-9a-f]+)", found)
    return int(match.group(1), 16) if match else None


def open_dialog(app, element_id, keys="Return"):
    """Presses the page's element, waits for the dialog it opens; checks that the dialog belongs
    to the main window; returns (the dialog, its X window). The dialog is modal for the window
    system, so that it is placed over its window, but its grab stays in a window group of its
    own: the menu bar and Quit keep working (test_lifecycle quits with dialogs open)."""
    press_by_keyboard(app, element_id, keys)
    dialog = app.wait_for_dialog()
    window = app.dialog_window()
    check_equal(transient_for(window), app.main_window(),
                "the window the dialog of #%s belongs to" % element_id)
    return dialog, window


def wait_closed(app, what):
    wait_for(app.dialogs, "the dialog to close after %s" % what, until=lambda dialogs: not dialogs)


def buttons_left_to_right(dialog):
    buttons = desktop.descendants(dialog, lambda o: desktop.role(o) == "push button")
    return sorted(buttons, key=lambda b: b.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).x)


# How the confirm dialog is answered, and what the page's confirm() gives back. In turn true and
# false, so that each answer shows in the page.
CONFIRM_ANSWERS = [
    ("its OK button", lambda app, dialog, window: app.click_button(dialog, "OK"), "true"),
    ("its Cancel button", lambda app, dialog, window: app.click_button(dialog, "Cancel"), "false"),
    ("Return (OK is the default)", lambda app, dialog, window: desktop.key(window, "Return"),
     "true"),
    ("Escape", lambda app, dialog, window: desktop.key(window, "Escape"), "false"),
]


def test_alert_and_confirm_are_window_modal_message_dialogs():
    app = start_bench()

    # The page is not read while one of its dialogs is open: its script waits for the answer.
    alert, _ = open_dialog(app, "alert")
    check_equal(desktop.role(alert), "alert", "the kind of dialog of window.alert")
    check_equal(app.dialog_labels(alert)[0], "Beans are cooling.", "the alert's message")
    check_equal(app.dialog_buttons(alert), ["OK"], "the alert's buttons")
    app.click_button(alert, "OK")
    wait_closed(app, "OK in the alert")

    # The confirm dialogs only come when alert() has returned and the page's script goes on.
    for how, answer, confirmed in CONFIRM_ANSWERS:
        dialog, window = open_dialog(app, "confirm")
        check_equal(desktop.role(dialog), "alert", "the kind of dialog of window.confirm")
        check_equal(app.dialog_labels(dialog)[0], "Start the next batch?",
                    "the confirm dialog's message")
        buttons = buttons_left_to_right(dialog)
        check_equal([button.name for button in buttons], ["Cancel", "OK"],
                    "the confirm dialog's buttons from left to right")
        check(desktop.has_state(buttons[1], pyatspi.STATE_IS_DEFAULT) and
              not desktop.has_state(buttons[0], pyatspi.STATE_IS_DEFAULT),
              "OK is the confirm dialog's default button")
        answer(app, dialog, window)
        wait_closed(app, how)
        wait_for_result(app, "confirm-result", "confirmed: " + confirmed)
    check_equal([desktop.role(w) for w in app.windows()], ["frame"], "the application's windows")


def file_list(chooser):
    return wait_for(lambda: desktop.first_descendant(
        chooser, lambda o: desktop.role(o) == "table" and o.name == "Files"),
        "the file chooser's list of files")


def make_recent(paths):
    """Lists the files as the user's recently used ones ($XDG_DATA_HOME/recently-used.xbel, the
    desktop bookmark format), where GTK's file chooser opens. Choosing from that list takes no
    typing: the chooser handles a typed location asynchronously and may miss an Open pressed
    right after it."""
    now = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())
    bookmarks = "".join(
        '<bookmark href="%s" added="%s" modified="%s" visited="%s"><info>'
        '<metadata owner="http://freedesktop.org"><mime:mime-type type="text/plain"/>'
        '<bookmark:applications><bookmark:application name="hearthmill-e2e" '
        'exec="&apos;true %%u&apos;" modified="%s" count="1"/></bookmark:applications>'
        '</metadata></info></bookmark>\n'
        % (html.escape(GLib.filename_to_uri(path, None)), now, now, now, now) for path in paths)
    with open(os.path.join(desktop.xdg("XDG_DATA_HOME"), "recently-used.xbel"), "w",
              encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<xbel version="1.0" '
                'xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks" '
                'xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">\n%s</xbel>\n'
                % bookmarks)


def listed_files(chooser, names):
    """Waits until the chooser's list shows exactly the files named; returns the list and
    {name: row}."""
    files = file_list(chooser)
    rows = wait_for(lambda: {desktop.text_of(files.queryTable().getAccessibleAt(row, 0)): row
                             for row in range(files.queryTable().nRows)},
                    "the chooser to list %r" % (names,),
                    until=lambda found: sorted(found) == sorted(names))
    return files, rows


def open_file_chooser(app, element_id):
    chooser, window = open_dialog(app, element_id, "space")
    check_equal(desktop.role(chooser), "file chooser", "the dialog of the file input #%s"
                % element_id)
    return chooser, window


# Ways to cancel the file chooser.
CANCELS = [
    ("Escape", lambda app, chooser, window: desktop.key(window, "Escape")),
    ("its Cancel button", lambda app, chooser, window: app.click_button(chooser, "Cancel")),
]

# (the file input, the files selected in the chooser's list in this order, what the page is
# given): without `multiple` a second file replaces the first.
SELECTIONS = [
    ("file", ["a.txt"], ["a.txt"]),
    ("file", ["a.txt", "b.txt"], ["b.txt"]),
    ("files", ["a.txt", "b.txt"], ["a.txt", "b.txt"]),
]


def test_file_inputs_open_the_gtk_file_chooser():
    folder = desktop.scratch_folder("chosen")
    names = ["a.txt", "b.txt"]
    for name in names:
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(name)
    make_recent([os.path.join(folder, name) for name in names])
    app = start_bench()

    for element_id, selected, given in SELECTIONS:
        chooser, _ = open_file_chooser(app, element_id)
        # The recent files, not their folder: the chooser opens files.
        files, rows = listed_files(chooser, names)
        for name in selected:
            files.queryTable().addRowSelection(rows[name])
        app.click_button(chooser, "Open")
        wait_closed(app, "Open in the chooser of #%s" % element_id)
        wait_for(lambda: sorted(result(app, "file-result").split(", ")),
                 "#%s to be given %r after selecting %r" % (element_id, given, selected),
                 until=lambda chosen: chosen == given)

    # Cancelling gives no files, so the files chosen before stay (an empty choice would clear
    # them). The page has had the answer by the time it opens the chooser again.
    chosen = desktop.text_of(app.element("files"))
    for how, cancel in CANCELS:
        chooser, window = open_file_chooser(app, "files")
        cancel(app, chooser, window)
        wait_closed(app, "cancelling the file chooser with %s" % how)
        chooser, window = open_file_chooser(app, "files")
        check_equal(sorted(result(app, "file-result").split(", ")), names,
                    "the files given last after %s" % how)
        check_equal(desktop.text_of(app.element("files")), chosen,
                    "the file input after %s" % how)
        desktop.key(window, "Escape")
        wait_closed(app, "Escape")


# (the button, where the page shows the answer, the answer)
MEDIA_REQUESTS = [
    ("microphone", "mic-result", "microphone: granted"),
    ("camera", "camera-result", "camera: denied"),
    ("both", "both-result", "camera and microphone: denied"),
]


def test_only_the_microphone_is_granted_and_without_a_question():
    app = start_bench(MOCK_DEVICES)
    for button, shown_in, answer in MEDIA_REQUESTS:
        desktop.do_action(app.element(button), "press", "click")
        wait_for_result(app, shown_in, answer)
        check_equal(app.dialogs(), [], "dialogs after #%s" % button)


def server_requests(path):
    """How often the server was asked for path (its log has a line for each request)."""
    with open(desktop.log_path(), encoding="utf-8", errors="replace") as log:
        return log.read().count('"GET %s HTTP/' % path)


def check_one_window(app, when):
    check_equal(app.x_windows(), [app.main_window()], "the visible X windows %s" % when)
    check_equal([desktop.role(w) for w in app.windows()], ["frame"],
                "the application's windows %s" % when)


# New windows of the same host: (the element, its action, the page that replaces the bench,
# its heading).
SAME_HOST_NEW_WINDOWS = [
    ("open-same", "press", "/opened.html", "Opened by window.open"),
    ("blank-link", "jump", "/blank.html", "Opened from a blank target"),
]


def test_new_windows_replace_the_page_or_go_to_the_desktop():
    handler = desktop.UrlHandler()
    app = start_bench()
    bench = app.page_address()

    # Another host: the desktop is handed the address the user asked for; the page stays.
    press_by_keyboard(app, "open-external")
    wait_for(handler.opened, "the desktop to be handed http://example.org/",
             until=lambda opened: "http://example.org/" in opened)
    # A link to another host after it: whatever the window.open handed over has arrived then.
    press_by_keyboard(app, "external-link")
    wait_for(handler.opened, "the desktop to be handed http://example.com/",
             until=lambda opened: "http://example.com/" in opened)
    check_equal(sorted(handler.opened()), ["http://example.com/", "http://example.org/"],
                "the addresses handed to the desktop")
    check_equal(app.page_address(), bench, "the page after a window.open of another host")
    check_equal(heading(app), BENCH_HEADING, "the heading after a window.open of another host")
    check_one_window(app, "after a window.open of another host")

    for element_id, action, path, title in SAME_HOST_NEW_WINDOWS:
        desktop.do_action(app.element(element_id), action, "click")
        wait_for(app.page_address, "#%s to load %s in the window" % (element_id, path),
                 until=lambda address: address.endswith(path))
        wait_for(lambda: heading(app), "the heading %r" % title, until=lambda h: h == title)
        check_one_window(app, "after #%s" % element_id)
        desktop.do_action(app.element("home"), "jump", "click")
        wait_for(app.page_address, "the bench again", until=lambda a: a == bench)
    # The bench's last request is logged after any other request made before it.
    wait_for(lambda: server_requests("/"), "the server to log the bench's requests",
             until=lambda count: count >= 1 + len(SAME_HOST_NEW_WINDOWS))
    for element_id, _, path, _ in SAME_HOST_NEW_WINDOWS:
        check_equal(server_requests(path), 1, "requests of %s after #%s" % (path, element_id))
    check_equal(handler.opened().count("http://example.org/"), 1,
                "hand-overs of http://example.org/ at the end")


# (the tab, the link that leads to it or None for the first page, the page's address, a text of
# the page)
CRASHED_PAGES = [
    ("Overview", None, "/", "Welcome to Hearthmill"),
    ("More", "tab-more", "/?tab=more", "Extras that work together with the Hearthmill app."),
]


def test_the_page_comes_back_when_the_web_process_dies():
    app = start_app()
    app.wait_for_page_text("Welcome to Hearthmill")
    for tab, link, path, text in CRASHED_PAGES:
        if link:
            desktop.do_action(app.element(link), "jump", "click")
        address = wait_for(app.page_address, "the %s tab" % tab,
                           until=lambda a: a is not None and a.endswith(path))
        app.wait_for_page_text(text)
        killed = wait_for(lambda: desktop.web_processes(app.pid),
                          "the web process of the application")
        for pid in killed:
            os.kill(pid, signal.SIGKILL)
        for pid in killed:
            wait_for(lambda: desktop.is_running(pid), "the web process %d to end" % pid,
                     timeout=5, until=lambda running: not running)
        wait_for(lambda: desktop.web_processes(app.pid),
                 "a new web process after the %s tab's one died" % tab,
                 until=lambda found: found and not set(found) & set(killed))
        app.wait_for_page_text(text, timeout=15)
        check_equal(app.page_address(), address, "the page after the web process died")
        check_equal(app.exit_status(), None, "the application's status after the web process died")
        check_one_window(app, "after the web process died")


if __name__ == "__main__":
    desktop.run_cases(
        test_alert_and_confirm_are_window_modal_message_dialogs,
        test_file_inputs_open_the_gtk_file_chooser,
        test_only_the_microphone_is_granted_and_without_a_question,
        test_new_windows_replace_the_page_or_go_to_the_desktop,
        test_the_page_comes_back_when_the_web_process_dies,
    )
