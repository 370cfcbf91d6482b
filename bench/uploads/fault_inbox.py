"""The inbox of the upload fault harness: a remote server whose root page hands out a session
cookie and whose "inbox/upload" answers in the mood the harness sets. It keeps what it stored,
its sessions and a journal of every upload across its own restarts, as a real server keeps its
disk.

Moods:
  ok              read the body, store it, answer 200 {"saved": …}
  refuse          read the body, answer 400 (the recording is refused for good)
  error           read the body, answer 500
  unavailable     read the body, answer 503
  drop            read part of the body, then close the connection without an answer
  hang            read the body, answer nothing for hang_seconds, then close
  slow            read the body, wait 3 to 15 seconds (or as set), then store and answer 200
  close           read the body, store it, answer 200, then close the kept-alive connection
                  without saying so
"""

import http.server
import json
import socket
import threading
import time
import urllib.parse

MOODS = ("ok", "refuse", "error", "unavailable", "drop", "hang", "slow", "close")
COOKIE = "inbox_session"


class Upload:
    """One upload as the server saw it."""

    def __init__(self, name, received, generation):
        self.name = name
        # When the request's head arrived (monotonic seconds).
        self.received = received
        # The number of the inbox's life (it counts its restarts).
        self.generation = generation
        self.body = None  # the whole body, when it arrived whole
        self.status = None  # the status whose answer was written whole
        self.answered = None  # when that answer was written
        self.mood = None


class QuietServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # Connections cut by either side are what this server is for.
        pass


class Inbox:
    def __init__(self, rng, hang_seconds=5.0, slow_seconds=(3.0, 15.0), host="127.0.0.1"):
        self.rng = rng
        self.hang_seconds = hang_seconds
        self.slow_seconds = slow_seconds
        self.host = host
        self.port = None
        self.mood = "ok"
        self.lock = threading.Lock()
        self.stored = {}
        self.sessions = set()
        self.uploads = []
        self.root_loads = 0
        self.generation = 0
        self.answered_200 = threading.Condition(self.lock)
        self._server = None
        self._connections = set()
        self._stopping = threading.Event()

    # -- life

    def start(self):
        self.generation += 1
        self._stopping.clear()
        self._server = QuietServer((self.host, self.port or 0), self._handler())
        self.port = self._server.server_address[1]
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def stop(self):
        """Ends like a killed server: the listening socket and every connection close at once."""
        self._stopping.set()
        if self._server:
            self._server.shutdown()
            self._server.server_close()
            self._server = None
        with self.lock:
            connections = list(self._connections)
        for connection in connections:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def restart(self, pause=0.3):
        self.stop()
        time.sleep(pause)
        self.start()

    def url(self):
        return "http://%s:%d/" % (self.host, self.port)

    # -- what the harness reads

    def set_mood(self, mood):
        with self.lock:
            self.mood = mood

    def loads(self):
        with self.lock:
            return self.root_loads

    def journal(self):
        with self.lock:
            return list(self.uploads)

    def wait_for_200(self, after, timeout):
        """The moment of the first 200 answered after the given moment, or None."""
        deadline = time.monotonic() + timeout
        with self.lock:
            while True:
                for upload in self.uploads:
                    if upload.status == 200 and upload.answered > after:
                        return upload.answered
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return None
                self.answered_200.wait(remaining)

    # -- serving

    def _handler(self):
        inbox = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"
            disable_nagle_algorithm = True
            timeout = 120

            def setup(self):
                super().setup()
                with inbox.lock:
                    inbox._connections.add(self.connection)

            def finish(self):
                with inbox.lock:
                    inbox._connections.discard(self.connection)
                try:
                    super().finish()
                except OSError:
                    pass

            def log_message(self, *args):
                pass

            def _answer(self, status, body, content_type, headers=()):
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                for name, value in headers:
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(body)
                self.wfile.flush()

            def do_HEAD(self):
                self._answer(200, b"", "text/html")

            def do_GET(self):
                if urllib.parse.urlsplit(self.path).path != "/":
                    return self._answer(404, b"not here", "text/plain")
                headers = []
                if self._session() is None:
                    token = "%032x" % inbox.rng.getrandbits(128)
                    with inbox.lock:
                        inbox.sessions.add(token)
                    headers.append(("Set-Cookie", "%s=%s; Path=/; HttpOnly" % (COOKIE, token)))
                with inbox.lock:
                    inbox.root_loads += 1
                page = b"<!DOCTYPE html><title>Inbox</title><h1>Fault inbox</h1>"
                self._answer(200, page, "text/html; charset=utf-8", headers)

            def _session(self):
                for part in (self.headers.get("Cookie") or "").split(";"):
                    name, _, value = part.strip().partition("=")
                    if name == COOKIE:
                        with inbox.lock:
                            if value in inbox.sessions:
                                return value
                return None

            def do_POST(self):
                url = urllib.parse.urlsplit(self.path)
                name = (urllib.parse.parse_qs(url.query).get("name") or [""])[0]
                with inbox.lock:
                    upload = Upload(name, time.monotonic(), inbox.generation)
                    upload.mood = inbox.mood
                    inbox.uploads.append(upload)
                length = int(self.headers.get("Content-Length") or 0)
                mood = upload.mood
                if url.path != "/inbox/upload" or not name:
                    self._read(length)
                    return self._reply(upload, 404, {"saved": False})
                if self._session() is None:
                    self._read(length)
                    return self._reply(upload, 401, {"saved": False})
                if mood == "drop":
                    self._read(max(1, length // 2))
                    self.close_connection = True
                    return self._cut()
                body = self._read(length)
                if len(body) != length:
                    self.close_connection = True
                    return
                upload.body = body
                if mood == "refuse":
                    return self._reply(upload, 400, {"saved": False})
                if mood == "error":
                    return self._reply(upload, 500, {"saved": False})
                if mood == "unavailable":
                    return self._reply(upload, 503, {"saved": False})
                if mood == "hang":
                    inbox._stopping.wait(inbox.hang_seconds)
                    self.close_connection = True
                    return self._cut()
                if mood == "slow":
                    if inbox._stopping.wait(inbox.rng.uniform(*inbox.slow_seconds)):
                        self.close_connection = True
                        return self._cut()
                with inbox.lock:
                    saved = name not in inbox.stored
                    if saved:
                        inbox.stored[name] = body
                self._reply(upload, 200, {"saved": saved})
                if mood == "close":
                    self.close_connection = True
                    self._cut()

            def _read(self, length):
                chunks, remaining = [], length
                try:
                    while remaining > 0:
                        chunk = self.rfile.read(min(remaining, 1 << 16))
                        if not chunk:
                            break
                        chunks.append(chunk)
                        remaining -= len(chunk)
                except OSError:
                    pass
                return b"".join(chunks)

            def _cut(self):
                try:
                    self.connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

            def _reply(self, upload, status, answer):
                try:
                    self._answer(status, json.dumps(answer).encode(), "application/json")
                except OSError:
                    return
                with inbox.lock:
                    upload.status = status
                    upload.answered = time.monotonic()
                    if status == 200:
                        inbox.answered_200.notify_all()

        return Handler


def pick_mood(rng):
    """A mood: the good one a third of the time, a slow one (which keeps a chain waiting while
    triggers come) a fifth, the others evenly."""
    draw = rng.random()
    if draw < 0.35:
        return "ok"
    if draw < 0.55:
        return "slow"
    return rng.choice([mood for mood in MOODS if mood not in ("ok", "slow")])

