"""A remote server that comes back while its message page is shown: the page counts down to
each try without being reloaded, the shell's probe finds the server started late and shows its
page; and Try Again loads the address at once."""

import http.server
import re
import socket

import desktop
from desktop import check, check_equal, start_app, wait_for

UNREACHABLE = "The server could not be reached."
BACK = "The roastery is back"


class LateServer:
    """The remote server, on a port kept free for it until it starts; it notes each request's
    method and path."""

    def __init__(self, host="127.0.0.2"):
        probe = socket.socket()
        probe.bind((host, 0))
        self.host, self.port = probe.getsockname()
        probe.close()
        self.requests = []
        self.server = None

    @property
    def url(self):
        return "http://%s:%d/" % (self.host, self.port)

    def start(self):
        late = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def _answer(self, with_body):
                late.requests.append((self.command, self.path))
                body = ("<!DOCTYPE html><title>Back</title><h1>%s</h1>" % BACK).encode()
                desktop.answer(self, 200, body, "text/html; charset=utf-8", with_body=with_body)

            def do_GET(self):
                self._answer(True)

            def do_HEAD(self):
                self._answer(False)

            def log_message(self, *args):
                pass

        # On the port the shell was given; HTTPServer reuses an address still in TIME_WAIT.
        self.server = desktop.serve(Handler, self.host, self.port)

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def countdown(app):
    """The seconds the message page says the next try is away, or None."""
    found = re.search(r"Trying again in (\d+) s…", app.page_text())
    return int(found.group(1)) if found else None


def try_again_button(app):
    return app.find_in_page(
        lambda o: desktop.role(o) == "push button" and o.name == "Try Again",
        "the Try Again button")


def test_the_page_counts_down_and_the_server_started_late_is_shown():
    server = LateServer()
    desktop.write_defaults({"serverURL": server.url})
    app = start_app()
    text = app.wait_for_page_text(UNREACHABLE)
    check(server.url.rstrip("/") in text, "the message page names the address: %r" % text)
    try_again_button(app)
    # The first pause is 2 s, the next 4 s: the page counts them down by itself.
    wait_for(lambda: countdown(app), "the countdown of the second pause", timeout=10,
             until=lambda seconds: seconds == 3)
    wait_for(lambda: countdown(app), "the countdown going on", timeout=10,
             until=lambda seconds: seconds == 1)

    server.start()
    try:
        app.wait_for_page_text(BACK, timeout=30)
        check_equal(server.requests[0], ("HEAD", "/"), "the shell's probe, first")
        check(("GET", "/") in server.requests, "then the page: %r" % server.requests)
        check_equal(app.title(), desktop.TITLE + " — 127.0.0.2", "the window title")
    finally:
        server.stop()


def test_try_again_loads_the_address_at_once():
    server = LateServer()
    desktop.write_defaults({"serverURL": server.url})
    app = start_app()
    app.wait_for_page_text(UNREACHABLE)
    # Within the 8 s pause, well before the next probe.
    wait_for(lambda: countdown(app), "the third pause", timeout=20,
             until=lambda seconds: seconds is not None and seconds >= 6)
    server.start()
    try:
        desktop.do_action(try_again_button(app), "click", "press", "activate")
        app.wait_for_page_text(BACK, timeout=30)
        check_equal(server.requests[0], ("GET", "/"), "the page itself, asked for by the button")
    finally:
        server.stop()


if __name__ == "__main__":
    desktop.run_cases(test_the_page_counts_down_and_the_server_started_late_is_shown,
                      test_try_again_loads_the_address_at_once)
