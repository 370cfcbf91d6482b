"""What the user learns of the exchange with the roasting logger, against a "remote" server of
the test's own on 127.0.0.2 and a notification service of the test's own: recordings the server
keeps refusing (500) are reported once they have waited (shortened for the test by
HEARTHMILL_RECORDINGS_NOTICE_SECONDS), Send Recordings Now sends them at once when the server
takes them again and the notice is taken back; a profile handed to the logger is reported in a
notification, and one whose logger cannot start (not on PATH, not executable) leaves a sheet that
names the saved file."""

import http.server
import json
import os
import threading
import urllib.parse

import desktop
from desktop import check, check_equal, start_app, wait_for
from test_artisan import fake_logger, logger_preferences
from test_page_bridge import notification_service

PROFILE = b"{'title': 'Kenya Light', 'timex': [0.0, 5.0]}"
PROFILE_NAME = "Kenya Light.alog"
NOTICE_SECONDS = 3


class Inbox:
    """The remote server: a root page with a profile link, the profile, and an inbox that
    answers with the status the test sets and keeps what it took."""

    def __init__(self, host="127.0.0.2"):
        self.status = 500
        self.posts = []
        self.lock = threading.Lock()
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def _send(self, status, body, content_type, headers=()):
                desktop.answer(self, status, body, content_type, headers)

            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                if path == "/":
                    page = ("<!DOCTYPE html><title>Inbox</title><h1>Remote inbox</h1>"
                            '<p><a id="profile" href="/profile.alog">A profile</a></p>')
                    self._send(200, page.encode(), "text/html; charset=utf-8")
                elif path == "/profile.alog":
                    self._send(200, PROFILE, "application/x-artisan-profile",
                               [("Content-Disposition",
                                 'attachment; filename="%s"' % PROFILE_NAME)])
                else:
                    self._send(404, b"", "text/html")

            def do_POST(self):
                query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
                self.rfile.read(int(self.headers.get("Content-Length", "0")))
                with site.lock:
                    status = site.status
                    site.posts.append((query.get("name", [""])[0], status))
                body = json.dumps({"saved": status == 200}).encode()
                self._send(status, body, "application/json")

            def log_message(self, *args):
                pass

        self.server = desktop.serve(Handler, host)
        self.host, self.port = self.server.server_address[:2]

    def url(self, path="/"):
        return "http://%s:%d%s" % (self.host, self.port, path)

    def received(self):
        with self.lock:
            return list(self.posts)

    def set_status(self, status):
        with self.lock:
            self.status = status

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class FileManager(desktop.UrlHandler):
    """The desktop's handler of folders, of the test's own: records each folder it is given."""

    SCHEMES = ()
    CONTENT_TYPES = ("inode/directory",)


def notified(calls):
    return [c for c in calls() if c["call"] == "Notify"]


def test_recordings_the_server_refuses_are_reported_until_sent_now():
    inbox = Inbox()
    autosave = desktop.scratch_folder("autosave")
    logger_preferences(autosave)
    for name in ("roast 1.alog", "roast 2.alog"):
        with open(os.path.join(autosave, name), "wb") as f:
            f.write(b"{'title': 'roast'}")
        os.utime(os.path.join(autosave, name), (1e9, 1e9 + len(name)))
    desktop.write_defaults({"serverURL": inbox.url("/")})
    try:
        with notification_service() as calls:
            app = start_app({"HEARTHMILL_RECORDINGS_NOTICE_SECONDS": str(NOTICE_SECONDS)})
            app.wait_for_page_text("Remote inbox")
            wait_for(inbox.received, "the first try", timeout=30)
            notices = wait_for(lambda: notified(calls), "the notice of the waiting recordings",
                               timeout=30)
            check_equal([(n["summary"], n["body"]) for n in notices],
                        [("2 recordings are waiting to be sent to 127.0.0.2.",
                          "The server answered 500.")], "the notice")

            # The server takes recordings again; the user does not wait for the next retry.
            inbox.set_status(200)
            app.activate_action("sendRecordingsNow")
            wait_for(inbox.received, "both recordings on the server", timeout=20,
                     until=lambda posts: [p for p in posts if p[1] == 200] ==
                     [("roast 1.alog", 200), ("roast 2.alog", 200)])
            closed = wait_for(lambda: [c for c in calls() if c["call"] == "CloseNotification"],
                              "the notice to be taken back")
            check_equal([c["id"] for c in closed], [len(notified(calls))],
                        "the notice taken back is the waiting recordings' one")
            check_equal(len(notified(calls)), 1, "notices")
    finally:
        inbox.stop()


def test_a_profile_is_reported_opened_or_saved_when_the_logger_cannot_start():
    inbox = Inbox()
    bin_folder, opened = fake_logger()
    desktop.write_defaults({"serverURL": inbox.url("/")})
    targets = os.path.join(desktop.xdg("XDG_DATA_HOME"), desktop.SUPPORT_FOLDER, "targets")
    try:
        with notification_service() as calls:
            app = start_app({"PATH": bin_folder + ":/usr/bin:/bin"})
            app.wait_for_page_text("Remote inbox")
            desktop.do_action(app.element("profile"), "jump", "click")
            wait_for(lambda: os.path.exists(opened), "the logger to be started")
            notice = wait_for(lambda: notified(calls), "the notification of the hand-off")
            check_equal([n["summary"] for n in notice],
                        ["Opened “%s” in Artisan." % PROFILE_NAME], "the notification")
            check_equal(app.dialogs(), [], "dialogs after a hand-off that worked")
            app.stop()

        # The logger's name on PATH is a file that cannot be run, and there is no other.
        no_logger = desktop.scratch_folder("no-logger")
        with open(os.path.join(no_logger, "artisan"), "w", encoding="utf-8") as f:
            f.write("#!/bin/sh\n")
        files = FileManager()
        app = start_app({"PATH": no_logger + ":/usr/bin:/bin"})
        app.wait_for_page_text("Remote inbox")
        desktop.do_action(app.element("profile"), "jump", "click")
        dialog = app.wait_for_dialog()
        saved = os.path.join(targets, PROFILE_NAME)
        labels = wait_for(lambda: app.dialog_labels(dialog), "the sheet's text",
                          until=lambda texts: "Artisan could not be started." in texts)
        check_equal(labels[:2], ["Artisan could not be started.",
                                 "The profile was saved as %s." % saved], "the sheet's texts")
        app.click_button(dialog, "Open Folder")
        wait_for(files.opened, "the folder in the file manager",
                 until=lambda folders: folders == [targets])
        check_equal(len(app.dialogs()), 1, "the sheet stays while the folder opens")
        with open(saved, "rb") as f:
            check_equal(f.read(), PROFILE, "the saved profile")
    finally:
        inbox.stop()


if __name__ == "__main__":
    desktop.run_cases(test_recordings_the_server_refuses_are_reported_until_sent_now,
                      test_a_profile_is_reported_opened_or_saved_when_the_logger_cannot_start)
