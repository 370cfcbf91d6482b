"""The page's load event, told to the benchmark: a page carries a small script that posts to
/.bench-loaded once its load event has fired, and the server that receives that post appends the
moment (CLOCK_MONOTONIC, the clock the benchmark reads too) to the file named by
HEARTHMILL_BENCH_LOAD_REPORT."""

import argparse
import http.server
import os
import time

PATH = "/.bench-loaded"
SCRIPT = (
    "<script>addEventListener('load', function () {"
    " fetch('%s', {method: 'POST', keepalive: true}); });</script>" % PATH
)

FIXTURE_PAGE = (
    "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Fixture</title></head>"
    "<body><h1>Fixture page</h1><p>A page of the benchmark's own, nothing to load but itself."
    "</p>" + SCRIPT + "</body></html>"
).encode()


def record_load():
    """Appends the moment of a load report to the report file (when the benchmark asked)."""
    report = os.environ.get("HEARTHMILL_BENCH_LOAD_REPORT")
    if report:
        with open(report, "a", encoding="utf-8") as f:
            f.write("%.6f\n" % time.monotonic())


def answer_report(handler):
    """Answers a load report on a BaseHTTPRequestHandler: records it, then 204."""
    length = int(handler.headers.get("Content-Length") or 0)
    if length:
        handler.rfile.read(length)
    record_load()
    handler.send_response(204)
    handler.send_header("Content-Length", "0")
    handler.end_headers()


class FixtureHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_HEAD(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(FIXTURE_PAGE)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()

    def do_GET(self):
        self.do_HEAD()
        self.wfile.write(FIXTURE_PAGE)

    def do_POST(self):
        if self.path == PATH:
            answer_report(self)
        else:
            self.send_error(404)

    def log_message(self, *args):
        pass


def serve_fixture(argv=None):
    """`… web --port N`, as the shell starts its server: serves the fixture page on 127.0.0.1.
    It blocks in select() without a time-out: the benchmark ends it with SIGTERM."""
    parser = argparse.ArgumentParser()
    parser.add_argument("command")
    parser.add_argument("--port", type=int, required=True)
    port = parser.parse_args(argv).port
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), FixtureHandler)
    server.daemon_threads = True
    server.serve_forever(poll_interval=None)
