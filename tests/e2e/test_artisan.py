"""The exchange with the roasting logger in remote mode, against a "remote" server of the test's
own on 127.0.0.2 that hands out a session cookie: a new recording in the logger's autosave folder
reaches the server with that cookie and the overview reloads; one the server could not take yet
is sent again by itself; a profile link lands in the support folder's "targets" and the logger
(a fake one on PATH) is asked to open it as a template; a recording written while the local
server is shown reaches the remote one once it is shown again."""

import http.server
import json
import os
import stat
import threading
import urllib.parse

import pyatspi

import desktop
from desktop import check, check_equal, start_app, wait_for

SESSION = "session=e2e-4f1d"
PROFILE = b"{'title': 'Ethiopia Light', 'timex': [0.0, 5.0]}"
PROFILE_NAME = "Ethiopia Light.alog"


class Roastery:
    """The remote server: a root page with a profile link (and a session cookie), the profile
    as application/x-artisan-profile, and the inbox, which answers "saved" for a known session
    and keeps what it received."""

    def __init__(self, host="127.0.0.2"):
        self.uploads = []
        self.root_loads = 0
        # How many uploads to come are answered 503, as by a server busy starting.
        self.unavailable = 0
        self.lock = threading.Lock()
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def _send(self, status, body, content_type, headers=()):
                desktop.answer(self, status, body, content_type, headers)

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                if url.path == "/":
                    with site.lock:
                        site.root_loads += 1
                    page = ("<!DOCTYPE html><title>Roastery</title><h1>Remote roastery</h1>"
                            '<p><a id="profile" href="/profiles/ethiopia.alog">A profile</a></p>'
                            '<p><a id="short" href="/profiles/short.alog">Cut short</a></p>'
                            '<p><a id="hostile" href="/profiles/hostile.alog">Hostile</a></p>'
                            '<p><a id="empty" href="/profiles/empty.alog">Empty</a></p>'
                            '<p><a id="huge" href="/profiles/huge.alog">Huge</a></p>')
                    self._send(200, page.encode(), "text/html; charset=utf-8",
                               [("Set-Cookie", SESSION + "; Path=/; HttpOnly")])
                elif url.path == "/profiles/ethiopia.alog":
                    self._send(200, PROFILE, "application/x-artisan-profile",
                               [("Content-Disposition",
                                 'attachment; filename="%s"' % PROFILE_NAME)])
                elif url.path == "/profiles/short.alog":
                    # Declares far more than it sends, then closes the connection.
                    self.send_response(200)
                    self.send_header("Content-Type", "application/x-artisan-profile")
                    self.send_header("Content-Length", "100000")
                    self.send_header("Content-Disposition", 'attachment; filename="short.alog"')
                    self.end_headers()
                    self.wfile.write(PROFILE[:10])
                    self.close_connection = True
                elif url.path == "/profiles/huge.alog":
                    # Declares two gigabytes, sends a first piece, then closes.
                    self.send_response(200)
                    self.send_header("Content-Type", "application/x-artisan-profile")
                    self.send_header("Content-Length", "2000000000")
                    self.send_header("Content-Disposition", 'attachment; filename="huge.alog"')
                    self.end_headers()
                    self.wfile.write(b"x" * 65536)
                    self.close_connection = True
                elif url.path == "/profiles/empty.alog":
                    self._send(200, b"", "application/x-artisan-profile",
                               [("Content-Disposition", 'attachment; filename="empty.alog"')])
                elif url.path == "/profiles/hostile.alog":
                    self._send(200, PROFILE, "application/x-artisan-profile",
                               [("Content-Disposition",
                                 'attachment; filename="../../hostile.alog"')])
                else:
                    self._send(404, b"<h1>Not here</h1>", "text/html")

            def do_POST(self):
                url = urllib.parse.urlsplit(self.path)
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                cookie = self.headers.get("Cookie", "")
                with site.lock:
                    site.uploads.append({"path": url.path, "query": url.query,
                                         "cookie": cookie, "body": body,
                                         "type": self.headers.get("Content-Type"),
                                         "page loads": site.root_loads})
                known = SESSION in [part.strip() for part in cookie.split(";")]
                with site.lock:
                    busy = site.unavailable > 0
                    site.unavailable -= 1 if busy else 0
                if busy:
                    return self._send(503, b'{"saved": false}', "application/json")
                answer = json.dumps({"saved": known}).encode()
                self._send(200 if known else 401, answer, "application/json")

            def log_message(self, *args):
                pass

        self.server = desktop.serve(Handler, host)
        self.host, self.port = self.server.server_address[:2]

    def url(self, path="/"):
        return "http://%s:%d%s" % (self.host, self.port, path)

    def received(self):
        with self.lock:
            return list(self.uploads)

    def loads(self):
        with self.lock:
            return self.root_loads

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def fake_logger():
    """An "artisan" program first on PATH that writes each argument it gets to a file."""
    folder = desktop.scratch_folder("logger")
    record = os.path.join(folder, "opened")
    program = os.path.join(folder, "artisan")
    with open(program, "w", encoding="utf-8") as f:
        f.write("#!/usr/bin/python3\nimport sys\nwith open(%r, 'a', encoding='utf-8') as f:\n"
                "    f.write('\\n'.join(sys.argv[1:]) + '\\n')\n" % record)
    os.chmod(program, os.stat(program).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    return folder, record


def logger_preferences(autosave):
    """The logger's own settings file, as Qt writes it, naming the autosave folder."""
    folder = os.path.join(desktop.xdg("XDG_CONFIG_HOME"), "artisan-scope")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Artisan.conf"), "w", encoding="utf-8") as f:
        f.write("[General]\nautosavepath=%s\nlastFolder=/elsewhere\n\n[Recent]\nautosavepath=/no\n"
                % autosave)


def connect_through_the_dialog(app, address):
    """Ctrl+, in the window, the address typed into the dialog's field, then Return."""
    desktop.key(app.main_window(), "ctrl+comma")
    dialog = app.wait_for_dialog()
    field = wait_for(lambda: desktop.first_descendant(dialog, lambda o: desktop.role(o) == "text"),
                     "the address field")
    window = app.dialog_window()
    desktop.focus(window)
    wait_for(lambda: desktop.has_state(field, pyatspi.STATE_FOCUSED),
             "the address field to have the keyboard in its dialog")
    # The field offers the address shown last; it is replaced whole.
    desktop.key(window, "ctrl+a")
    desktop.type_text(window, address)
    wait_for(lambda: desktop.text_of(field), "the typed address in the field",
             until=lambda text: text == address)
    desktop.key(window, "Return")
    wait_for(app.dialogs, "the dialog to close", until=lambda dialogs: not dialogs)


def read_lines(path):
    try:
        with open(path, encoding="utf-8") as f:
            return [line for line in f.read().split("\n") if line]
    except OSError:
        return []


def test_recordings_reach_the_server_and_profiles_reach_the_logger():
    roastery = Roastery()
    autosave = desktop.scratch_folder("autosave")
    logger_preferences(autosave)
    bin_folder, opened = fake_logger()
    desktop.write_defaults({"serverURL": roastery.url("/")})
    app = start_app({"PATH": bin_folder + ":" + os.environ.get("PATH", "/usr/bin:/bin")})
    try:
        app.wait_for_page_text("Remote roastery")

        # A recording the logger finishes writing is sent once it is 5 seconds old.
        recording = os.path.join(autosave, "roast #1 & co.alog")
        with open(recording, "wb") as f:
            f.write(b"{'title': 'roast 1'}")
        loads_before = roastery.loads()
        uploads = wait_for(roastery.received, "the recording on the server", timeout=40)
        check_equal(len(uploads), 1, "uploads")
        upload = uploads[0]
        check_equal(upload["path"], "/inbox/upload", "the inbox address")
        check_equal(urllib.parse.parse_qs(upload["query"]), {"name": ["roast #1 & co.alog"]},
                    "the one query item")
        check_equal(upload["cookie"], SESSION, "the session cookie of the window")
        check_equal(upload["type"], "application/octet-stream", "the content type")
        check_equal(upload["body"], b"{'title': 'roast 1'}", "the whole file")
        wait_for(lambda: roastery.loads() > loads_before, "the overview to reload")
        mark = desktop.read_defaults().get("uploadedUntil-" + roastery.url("/"))
        check(mark is not None and abs(mark - os.stat(recording).st_mtime) < 1e-6,
              "the upload mark %r is the recording's time" % mark)

        # A profile link: saved in targets, handed to the logger as a template.
        desktop.do_action(app.element("profile"), "jump", "click")
        targets = os.path.join(desktop.xdg("XDG_DATA_HOME"), desktop.SUPPORT_FOLDER, "targets")
        saved = os.path.join(targets, PROFILE_NAME)
        lines = wait_for(lambda: read_lines(opened), "the logger to be asked to open the profile")
        check_equal(lines, ["file://" + urllib.parse.quote(saved) + "?template"],
                    "the logger's one argument")
        with open(saved, "rb") as f:
            check_equal(f.read(), PROFILE, "the saved profile")
        check_equal(app.page_text().count("Remote roastery") > 0, True,
                    "the page stays in the window")

        # Back to the local server: a recording written now stays home until the remote server
        # is shown again, and reaches it then, once.
        app.activate_action("useThisMac")
        app.wait_for_page_text("Welcome to Hearthmill", timeout=30)
        with open(os.path.join(autosave, "roast 2.alog"), "wb") as f:
            f.write(b"{'title': 'roast 2'}")
        loads_while_away = roastery.loads()
        connect_through_the_dialog(app, roastery.url("/"))
        app.wait_for_page_text("Remote roastery", timeout=30)
        uploads = wait_for(roastery.received, "the recording written meanwhile on the server",
                           timeout=40, until=lambda received: len(received) >= 2)
        check_equal([u["body"] for u in uploads],
                    [b"{'title': 'roast 1'}", b"{'title': 'roast 2'}"], "each recording once")
        check(uploads[1]["page loads"] > loads_while_away,
              "the second recording was sent only once the remote server was shown again")
    finally:
        app.stop()
        roastery.stop()


def test_a_recording_the_server_could_not_take_is_sent_again_by_itself():
    roastery = Roastery()
    roastery.unavailable = 1
    autosave = desktop.scratch_folder("autosave")
    logger_preferences(autosave)
    desktop.write_defaults({"serverURL": roastery.url("/")})
    app = start_app()
    try:
        app.wait_for_page_text("Remote roastery")
        with open(os.path.join(autosave, "roast 3.alog"), "wb") as f:
            f.write(b"{'title': 'roast 3'}")
        wait_for(roastery.received, "the first try", timeout=30)
        # Nothing else happens: no page load, no new recording, no activation.
        uploads = wait_for(roastery.received, "the second try, 30 seconds after the first",
                           timeout=60, until=lambda received: len(received) >= 2)
        check_equal([u["body"] for u in uploads], [b"{'title': 'roast 3'}"] * 2, "the tries")
        check_equal(uploads[1]["page loads"], uploads[0]["page loads"],
                    "page loads between the tries")
        wait_for(lambda: roastery.loads() > uploads[1]["page loads"],
                 "the overview to reload once saved")
        check_equal(len(roastery.received()), 2, "uploads once the server took the recording")
    finally:
        app.stop()
        roastery.stop()


def test_a_profile_cut_short_is_reported_and_never_handed_over():
    roastery = Roastery()
    bin_folder, opened = fake_logger()
    # An autosave folder of its own: the recordings of the cases before would be sent to this
    # server, whose mark is new, and the overview reloaded in the middle of the checks.
    logger_preferences(desktop.scratch_folder("autosave"))
    desktop.write_defaults({"serverURL": roastery.url("/")})
    app = start_app({"PATH": bin_folder + ":" + os.environ.get("PATH", "/usr/bin:/bin")})
    try:
        app.wait_for_page_text("Remote roastery")
        desktop.do_action(app.element("short"), "jump", "click")
        dialog = app.wait_for_dialog()
        labels = wait_for(lambda: app.dialog_labels(dialog), "the sheet's text",
                          until=lambda texts: "The profile could not be fetched." in texts)
        # WebKit may name the cut itself, or end the download as if whole: the shell then
        # tells it by the length.
        check(len(labels) == 2 and labels[1], "the sheet says why: %r" % labels)
        buttons = app.dialog_buttons(dialog)
        check_equal(len(buttons), 1, "the sheet's buttons")
        app.click_button(dialog, buttons[0])
        wait_for(app.dialogs, "the sheet to close", until=lambda dialogs: not dialogs)

        # A suggested name that climbs out of the folder still lands in it.
        desktop.do_action(app.element("hostile"), "jump", "click")
        lines = wait_for(lambda: read_lines(opened), "the logger to be asked to open a profile")
        targets = os.path.join(desktop.xdg("XDG_DATA_HOME"), desktop.SUPPORT_FOLDER, "targets")
        check_equal(len(lines), 1, "the logger is asked once, for the whole profile only")
        saved = urllib.parse.unquote(lines[0][len("file://"):-len("?template")])
        check_equal(os.path.dirname(saved), targets, "the folder of the saved profile")
        check(os.path.basename(saved).endswith("hostile.alog"), "its name: %r" % saved)
        with open(saved, "rb") as f:
            check_equal(f.read(), PROFILE, "the saved profile")
        check_equal(app.page_text().count("Remote roastery") > 0, True,
                    "the page stays in the window")
        check_equal(app.dialogs(), [], "a second sheet for the download cut short")

        # An empty profile is no profile: the sheet again, and still nothing for the logger.
        desktop.do_action(app.element("empty"), "jump", "click")
        dialog = app.wait_for_dialog()
        labels = wait_for(lambda: app.dialog_labels(dialog), "the sheet for the empty profile",
                          until=lambda texts: "The server sent an empty file." in texts)
        check_equal(labels[0], "The profile could not be fetched.", "the sheet's message")
        check_equal(len(read_lines(opened)), 1, "the logger's requests after the empty profile")
        app.click_button(dialog, app.dialog_buttons(dialog)[0])
        wait_for(app.dialogs, "the sheet to close", until=lambda dialogs: not dialogs)

        # A profile too large is stopped with a sheet of its own, and nothing of it stays.
        desktop.do_action(app.element("huge"), "jump", "click")
        dialog = app.wait_for_dialog()
        labels = wait_for(lambda: app.dialog_labels(dialog), "the sheet for the huge profile",
                          until=lambda texts: "The file is too large to be a profile." in texts)
        check_equal(labels[0], "The profile could not be fetched.", "the sheet's message")
        check_equal([name for name in os.listdir(targets) if name.startswith("huge")], [],
                    "what is left of the huge profile")
        check_equal(len(read_lines(opened)), 1, "the logger's requests after the huge profile")

    finally:
        app.stop()
        roastery.stop()


if __name__ == "__main__":
    desktop.run_cases(test_recordings_reach_the_server_and_profiles_reach_the_logger,
                      test_a_recording_the_server_could_not_take_is_sent_again_by_itself,
                      test_a_profile_cut_short_is_reported_and_never_handed_over)
