"""HTTP handler and routing for the demo app."""

import http.server
import ipaddress
import json
import os
import re
import secrets
import selectors
import sys
import threading
import urllib.parse

from emberly import pages, profiles, sessions, storage, texts

SESSION_COOKIE = "emberly_session"
_SESSION_RE = re.compile(r"^[0-9a-f]{32}$")
_PROFILE_RE = re.compile(r"^/profiles/([a-z0-9-]+)\.alog$")
# Recordings are a few hundred KB; anything far bigger is not one.
MAX_UPLOAD = 64 * 1024 * 1024


def is_remote_client(address):
    """Whether a client at that address sits on another computer (anything but loopback)."""
    try:
        ip = ipaddress.ip_address(address.split("%", 1)[0])
    except ValueError:
        return True
    mapped = getattr(ip, "ipv4_mapped", None)
    return not (mapped or ip).is_loopback


class Server(http.server.ThreadingHTTPServer):
    # SO_REUSEADDR lets a restart bind while old connections sit in TIME_WAIT;
    # it does not let two live servers share a port on Linux. SO_REUSEPORT would.
    allow_reuse_address = True
    allow_reuse_port = False
    daemon_threads = True

    def __init__(self, *args, **kwargs):
        # shutdown() writes to this pipe: the serving loop sleeps without a time-out until a
        # client or a stop request wakes it, so an idle server never wakes on its own.
        self._wake_read, self._wake_write = os.pipe2(os.O_NONBLOCK | os.O_CLOEXEC)
        self._stop_requested = threading.Event()
        self._stopped = threading.Event()
        try:
            super().__init__(*args, **kwargs)
        except BaseException:
            self._close_wake_pipe()
            raise

    def serve_forever(self, poll_interval=None):
        """Serves until shutdown(); poll_interval is accepted and ignored."""
        self._stopped.clear()
        try:
            with selectors.DefaultSelector() as selector:
                selector.register(self, selectors.EVENT_READ)
                selector.register(self._wake_read, selectors.EVENT_READ)
                while not self._stop_requested.is_set():
                    for key, _ in selector.select():
                        if key.fileobj is self:
                            self._handle_request_noblock()
                    self.service_actions()
        finally:
            # Ready to serve again, as socketserver's own loop is.
            try:
                while os.read(self._wake_read, 512):
                    pass
            except (BlockingIOError, OSError):
                pass
            self._stop_requested.clear()
            self._stopped.set()

    def shutdown(self):
        """Asks serve_forever() to end and waits until it has (from another thread)."""
        self._stop_requested.set()
        try:
            os.write(self._wake_write, b"x")
        except BlockingIOError:
            pass  # A full pipe wakes the loop all the same.
        self._stopped.wait()

    def server_close(self):
        super().server_close()
        self._close_wake_pipe()

    def _close_wake_pipe(self):
        # A failed bind closes the server from within its constructor: close once only.
        for fd in (self._wake_read, self._wake_write):
            if fd >= 0:
                os.close(fd)
        self._wake_read = self._wake_write = -1


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "Emberly/0.1"
    # A stalled client must not pin a thread forever.
    timeout = 30

    # Route every method (including unusual ones) through one place, so "/"
    # can answer 405 rather than http.server's 501.
    def __getattr__(self, name):
        if name.startswith("do_"):
            return self._dispatch
        raise AttributeError(name)

    def version_string(self):
        return self.server_version

    def log_message(self, format, *args):
        sys.stderr.write("emberly: %s %s\n" % (self.address_string(), format % args))
        sys.stderr.flush()

    # -- routing ---------------------------------------------------------

    def _dispatch(self):
        self._body_read = False
        url = urllib.parse.urlsplit(self.path)
        self._query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        self._lang = texts.language(self.headers.get("Accept-Language"))
        # What the pages say they keep "on this computer" depends on whose computer that is.
        self._remote = is_remote_client(self.client_address[0])
        path = url.path
        method = self.command

        if path == "/":
            if method in ("GET", "HEAD"):
                return self._page(self._tab_page())
            return self._not_allowed("GET, HEAD")
        if path == "/inbox/upload":
            if method == "POST":
                return self._upload()
            return self._not_allowed("POST")
        m = _PROFILE_RE.match(path)
        if m and profiles.profile_bytes(m.group(1)) is not None:
            if method in ("GET", "HEAD"):
                return self._profile(m.group(1))
            return self._not_allowed("GET, HEAD")
        t = texts.Texts(self._lang)
        return self._page(
            pages.error_page(
                404, t("Not found"), t("There is no page at this address."), self._lang, self._remote
            ),
            status=404,
        )

    def _tab_page(self):
        tab = (self._query.get("tab") or ["overview"])[0]
        lang, remote = self._lang, self._remote
        if tab == "roasts":
            return pages.roasts(storage.list_inbox(), lang, remote)
        if tab == "labels":
            return pages.labels(lang=lang, remote=remote)
        if tab == "profiles":
            return pages.profiles_tab(lang, remote)
        if tab == "more":
            return pages.more(lang, remote)
        return pages.overview(storage.list_inbox(), self._session() is None, lang, remote)

    # -- responses -------------------------------------------------------

    def _session(self):
        for header in self.headers.get_all("Cookie") or []:
            for part in header.split(";"):
                key, _, value = part.strip().partition("=")
                # An upload needs a session this server handed out, before or after a restart.
                if key == SESSION_COOKIE and _SESSION_RE.match(value) and sessions.is_known(value):
                    return value
        return None

    def _send(self, status, body, content_type, headers=()):
        # A request body we never read would be parsed as the next request.
        if not self._body_read and self.headers.get("Content-Length", "0") not in ("", "0"):
            self.close_connection = True
        if self.headers.get("Transfer-Encoding") and not self._body_read:
            self.close_connection = True
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("X-Content-Type-Options", "nosniff")
        for key, value in headers:
            self.send_header(key, value)
        if self.close_connection:
            self.send_header("Connection", "close")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _page(self, markup, status=200, headers=()):
        # The page's language follows the request's Accept-Language.
        headers = [
            ("Cache-Control", "no-store"),
            ("Content-Language", self._lang),
            ("Vary", "Accept-Language"),
        ] + list(headers)
        if self._session() is None:
            session = secrets.token_hex(16)
            sessions.add(session)
            # Host-only on purpose: no Domain attribute.
            headers.append(
                ("Set-Cookie", "%s=%s; Path=/; HttpOnly; SameSite=Lax" % (SESSION_COOKIE, session))
            )
        self._send(status, markup.encode("utf-8"), "text/html; charset=utf-8", headers)

    def _not_allowed(self, allow):
        t = texts.Texts(self._lang)
        self._page(
            pages.error_page(
                405,
                t("Method not allowed"),
                t("This address does not accept %s.") % self.command,
                self._lang,
                self._remote,
            ),
            status=405,
            headers=[("Allow", allow)],
        )

    def _json(self, status, obj):
        body = (json.dumps(obj, ensure_ascii=False) + "\n").encode("utf-8")
        self._send(status, body, "application/json", [("Cache-Control", "no-store")])

    def _profile(self, profile_id):
        body = profiles.profile_bytes(profile_id)
        name = profiles.download_name(profile_id)
        self._send(
            200,
            body,
            "application/x-artisan-profile",
            [("Content-Disposition", 'attachment; filename="%s"' % name)],
        )

    # -- upload ----------------------------------------------------------

    def _upload(self):
        # Only a client that holds a session of this server may send recordings.
        if self._session() is None:
            return self._json(401, {"saved": False, "error": "no session"})
        raw_names = self._query.get("name")
        if not raw_names or not raw_names[0]:
            return self._json(400, {"saved": False, "error": "missing name"})
        if self.headers.get("Transfer-Encoding"):
            return self._json(411, {"saved": False, "error": "Content-Length required"})
        length_text = self.headers.get("Content-Length")
        if length_text is None:
            return self._json(411, {"saved": False, "error": "Content-Length required"})
        try:
            length = int(length_text)
            if length < 0:
                raise ValueError
        except ValueError:
            return self._json(400, {"saved": False, "error": "bad Content-Length"})
        if length > MAX_UPLOAD:
            return self._json(413, {"saved": False, "error": "recording too large"})

        data = self.rfile.read(length) if length else b""
        self._body_read = True
        if len(data) != length:
            self.close_connection = True
            return self._json(400, {"saved": False, "error": "incomplete body"})
        if not data:
            return self._json(400, {"saved": False, "error": "empty body"})
        try:
            data.decode("utf-8")
        except UnicodeDecodeError:
            return self._json(400, {"saved": False, "error": "malformed recording: not UTF-8 text"})

        name = storage.safe_name(raw_names[0])
        if not name:
            return self._json(400, {"saved": False, "error": "unusable file name"})
        try:
            saved, stored = storage.store(name, data)
        except OSError as exc:
            self.log_message("could not store %r: %s", name, exc)
            return self._json(500, {"saved": False, "error": "could not store the recording"})
        self.log_message("upload %r -> %r (%s)", raw_names[0], stored, "saved" if saved else "already stored")
        return self._json(200, {"saved": saved})
