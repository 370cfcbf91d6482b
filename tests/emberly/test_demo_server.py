"""End-to-end tests: run the real demo server as a child process and talk HTTP to it."""

import ast
import http.client
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

from emberly import server

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_server(data_dir, port, extra=()):
    env = dict(os.environ, EMBERLY_DATA=data_dir, PYTHONUNBUFFERED="1")
    return subprocess.Popen(
        [sys.executable, "-m", "emberly.cli", "web", "--port", str(port), *extra],
        cwd=ROOT,
        env=env,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.PIPE,
    )


def wait_ready(proc, port, timeout=10.0, host="127.0.0.1"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            raise AssertionError("server exited early: %s" % proc.stderr.read().decode())
        try:
            if request(port, "HEAD", "/", host=host)[0] == 200:
                return
        except OSError:
            time.sleep(0.05)
    raise AssertionError("server did not become ready")


def request(port, method, path, body=None, headers=None, host="127.0.0.1"):
    conn = http.client.HTTPConnection(host, port, timeout=10)
    try:
        conn.request(method, path, body=body, headers=headers or {})
        resp = conn.getresponse()
        return resp.status, resp.headers, resp.read()
    finally:
        conn.close()


def stop(proc):
    if proc.poll() is None:
        proc.kill()
    proc.wait(10)
    proc.stderr.close()


class ServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        # Nested, so that "../.." escapes would still land inside tmp where we can see them.
        cls.data = os.path.join(cls.tmp.name, "a", "b", "data")
        cls.inbox = os.path.join(cls.data, "inbox")
        cls.port = free_port()
        cls.proc = start_server(cls.data, cls.port)
        wait_ready(cls.proc, cls.port)
        # The session a page hands out, which uploads must carry.
        cookie = request(cls.port, "GET", "/")[1]["Set-Cookie"]
        cls.session = cookie.split(";")[0]

    @classmethod
    def tearDownClass(cls):
        stop(cls.proc)
        cls.tmp.cleanup()

    def upload(self, name, body, session=True):
        path = "/inbox/upload" if name is None else "/inbox/upload?name=" + urllib.parse.quote(name)
        headers = {"Cookie": self.session} if session is True else ({"Cookie": session} if session else {})
        status, headers, raw = request(self.port, "POST", path, body=body, headers=headers)
        self.assertEqual(headers.get_content_type(), "application/json")
        return status, json.loads(raw)

    def inbox_files(self):
        return set(os.listdir(self.inbox)) if os.path.isdir(self.inbox) else set()

    def test_routes(self):
        cases = [
            ("HEAD", "/", 200),
            ("GET", "/", 200),
            ("GET", "/?tab=no-such-tab", 200),
            ("GET", "/?tab=labels", 200),
            ("PUT", "/", 405),
            ("DELETE", "/", 405),
            ("GET", "/inbox/upload", 405),
            ("GET", "/profiles/no-such.alog", 404),
            ("GET", "/nowhere", 404),
        ]
        for method, path, expected in cases:
            with self.subTest(method=method, path=path):
                status, headers, body = request(self.port, method, path)
                self.assertEqual(status, expected)
                if method == "HEAD":
                    self.assertEqual(body, b"")
                    self.assertGreater(int(headers["Content-Length"]), 0)
                else:
                    self.assertRegex(body.decode(), r"<h1>[^<]+</h1>")
                if expected == 405:
                    self.assertIn("Allow", headers)

    def test_unknown_tab_shows_overview(self):
        overview = request(self.port, "GET", "/?tab=overview")[2].decode()
        unknown = request(self.port, "GET", "/?tab=%3Cscript%3E")[2].decode()
        heading = re.compile(r"<h1>([^<]+)</h1>")
        self.assertEqual(heading.search(unknown).group(1), heading.search(overview).group(1))
        self.assertNotIn("<script>alert", unknown)

    def test_session_cookie_is_host_only_and_issued_once(self):
        _, headers, _ = request(self.port, "GET", "/")
        cookie = headers["Set-Cookie"]
        self.assertRegex(cookie, r"^emberly_session=[0-9a-f]{16,};")
        attrs = [a.strip().lower() for a in cookie.split(";")[1:]]
        self.assertIn("httponly", attrs)
        self.assertIn("path=/", attrs)
        self.assertFalse(any(a.startswith("domain") for a in attrs))
        value = cookie.split(";")[0]
        _, again, _ = request(self.port, "GET", "/?tab=more", headers={"Cookie": value})
        self.assertIsNone(again["Set-Cookie"])

    def test_pages_follow_accept_language(self):
        # (Accept-Language as the shell's web view sends it, the root's lang, the heading, a tab)
        cases = [
            ("en-US", "en", "Labels", "Roasts"),
            ("zh-CN", "zh-CN", "标签", "烘焙记录"),
            (None, "en", "Labels", "Roasts"),
        ]
        for accept, lang, heading, tab in cases:
            with self.subTest(accept=accept):
                headers = {"Accept-Language": accept} if accept else {}
                status, reply, body = request(self.port, "GET", "/?tab=labels", headers=headers)
                page = body.decode()
                self.assertEqual(status, 200)
                self.assertRegex(page, r'^<!DOCTYPE html>\n<html lang="%s" data-paper="62x29">' % lang)
                self.assertIn("<h1>%s</h1>" % heading, page)
                self.assertIn('<a id="tab-roasts" href="/?tab=roasts">%s</a>' % tab, page)
                self.assertEqual(reply["Content-Language"], lang)
                # Caches must keep the languages apart.
                self.assertEqual(reply["Vary"], "Accept-Language")
        # Error pages too.
        status, _, body = request(self.port, "GET", "/nowhere", headers={"Accept-Language": "zh"})
        self.assertEqual(status, 404)
        self.assertIn("<h1>未找到</h1>", body.decode())

    def test_only_labels_page_declares_paper(self):
        paper = re.compile(r"<html[^>]*\sdata-paper=\"62x29\"")
        self.assertRegex(request(self.port, "GET", "/?tab=labels")[2].decode(), paper)
        self.assertNotRegex(request(self.port, "GET", "/")[2].decode(), paper)

    def test_upload_dedup(self):
        first, second = b"{'title': 'Kenya'}", b"{'title': 'Kenya', 'notes': 'again'}"
        steps = [
            (first, True, {"kenya.alog"}),
            (first, False, {"kenya.alog"}),
            (second, True, {"kenya.alog", "kenya (2).alog"}),
            (second, False, {"kenya.alog", "kenya (2).alog"}),
        ]
        for body, saved, files in steps:
            self.assertEqual(self.upload("kenya.alog", body), (200, {"saved": saved}))
            self.assertEqual({f for f in self.inbox_files() if f.startswith("kenya")}, files)
        with open(os.path.join(self.inbox, "kenya (2).alog"), "rb") as f:
            self.assertEqual(f.read(), second)
        # Make the first file the newest: the listing must follow time, not name.
        future = time.time() + 60
        os.utime(os.path.join(self.inbox, "kenya.alog"), (future, future))
        roasts = request(self.port, "GET", "/?tab=roasts")[2].decode()
        self.assertLess(roasts.index("kenya.alog"), roasts.index("kenya (2).alog"))
        self.assertRegex(roasts, r'kenya\.alog</td><td class="size" data-bytes="%d"' % len(first))

    def test_uploads_need_a_session_of_this_server(self):
        cases = [
            ("no cookie", None),
            ("well-formed but never handed out", "emberly_session=" + "0" * 32),
            ("malformed", "emberly_session=x"),
        ]
        for label, cookie in cases:
            with self.subTest(label):
                before = self.inbox_files()
                self.assertEqual(self.upload("s.alog", b"{'title': 's'}", session=cookie),
                                 (401, {"saved": False, "error": "no session"}))
                self.assertEqual(self.inbox_files(), before)

    def test_overview_lists_the_latest_recordings(self):
        self.assertEqual(self.upload("newest roast.alog", b"{'title': 'newest'}"), (200, {"saved": True}))
        overview = request(self.port, "GET", "/", headers={"Cookie": self.session})[2].decode()
        self.assertRegex(overview, r'<ul id="latest"><li class="received">newest roast\.alog</li>')

    def test_rejected_uploads(self):
        cases = [
            ("empty body", "empty.alog", b""),
            ("missing name", None, b"{'title': 'x'}"),
            ("blank name", "", b"{'title': 'x'}"),
            ("not UTF-8", "binary.alog", b"\xff\xfe\x00\x81 roast"),
        ]
        for label, name, body in cases:
            with self.subTest(label):
                before = self.inbox_files()
                status, reply = self.upload(name, body)
                self.assertEqual(status, 400)
                self.assertIs(reply["saved"], False)
                self.assertTrue(reply.get("error"))
                self.assertEqual(self.inbox_files(), before)

    def test_hostile_names_stay_in_inbox(self):
        cases = [
            ("../../etc/passwd", "passwd"),
            ("a/b.alog", "b.alog"),
            ("..\\..\\win.alog", "win.alog"),
            ("C:\\Users\\me\\roast.alog", "roast.alog"),
            ("/abs/path.alog", "path.alog"),
            (".hidden.alog", "hidden.alog"),
            ("bad\x00\n\x1b<name>.alog", "badname.alog"),
            ("烘焙 记录.alog", "烘焙 记录.alog"),
            ("..", None),
            ("a/..", None),
            ("...", None),
            ("/", None),
            ("\x01\x02", None),
        ]
        for i, (raw, expected) in enumerate(cases):
            with self.subTest(name=raw):
                body = ("{'case': %d}" % i).encode()
                before = self.inbox_files()
                status, reply = self.upload(raw, body)
                if expected is None:
                    self.assertEqual((status, reply["saved"]), (400, False))
                    self.assertEqual(self.inbox_files(), before)
                else:
                    self.assertEqual((status, reply), (200, {"saved": True}))
                    self.assertEqual(self.inbox_files() - before, {expected})
                    with open(os.path.join(self.inbox, expected), "rb") as f:
                        self.assertEqual(f.read(), body)
        for dirpath, _, files in os.walk(self.tmp.name):
            if dirpath == self.data:
                # The server's own sessions lie beside the inbox.
                files = [name for name in files if name != "sessions.json"]
            if files:
                self.assertEqual(dirpath, self.inbox, "file written outside the inbox: %s" % files)

    def test_profile_downloads(self):
        for profile_id, filename in [("ethiopia-light", "Ethiopia Light.alog"), ("brazil-medium", "Brazil Medium.alog")]:
            with self.subTest(profile_id):
                status, headers, body = request(self.port, "GET", "/profiles/%s.alog" % profile_id)
                self.assertEqual(status, 200)
                self.assertEqual(headers["Content-Type"], "application/x-artisan-profile")
                self.assertEqual(headers["Content-Disposition"], 'attachment; filename="%s"' % filename)
                self.assertEqual(int(headers["Content-Length"]), len(body))
                profile = ast.literal_eval(body.decode("utf-8"))
                series = [profile[k] for k in ("timex", "temp1", "temp2")]
                self.assertGreater(len(series[0]), 10)
                self.assertEqual({len(s) for s in series}, {len(series[0])})
                self.assertTrue(all(isinstance(v, (int, float)) for s in series for v in s))
                self.assertEqual(series[0], sorted(series[0]))
                self.assertTrue(profile["title"] and profile["roastertype"])
                # The profiles tab links to it.
                self.assertIn('href="/profiles/%s.alog"' % profile_id, request(self.port, "GET", "/?tab=profiles")[2].decode())


def own_network_address():
    """This computer's address on its network (not loopback), or None without one."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        try:
            # Connecting a datagram socket sends nothing: it only picks the source address.
            s.connect(("192.0.2.1", 9))
        except OSError:
            return None
        address = s.getsockname()[0]
    return None if address.startswith("127.") or address == "0.0.0.0" else address


# (client address, on another computer)
CLIENTS = [
    ("127.0.0.1", False),
    ("127.8.9.10", False),
    ("::1", False),
    ("::ffff:127.0.0.1", False),
    ("192.168.1.20", True),
    ("10.0.0.1", True),
    ("fe80::1%eth0", True),
    ("::ffff:192.168.1.20", True),
    ("not an address", True),
]


class RemoteClientTest(unittest.TestCase):
    def test_only_loopback_is_this_computer(self):
        for address, remote in CLIENTS:
            with self.subTest(address=address):
                self.assertEqual(server.is_remote_client(address), remote)


class ProcessTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def test_a_client_on_another_computer_is_not_told_it_runs_on_its_own(self):
        address = own_network_address()
        if address is None:
            self.skipTest("no network address besides loopback")
        port = free_port()
        proc = start_server(self.tmp.name, port, ["--host", "0.0.0.0"])
        self.addCleanup(stop, proc)
        wait_ready(proc, port)
        # (where the request comes from, Accept-Language, what the overview says)
        cases = [
            ("127.0.0.1", "en", ["runs on this computer only", "Kept on this computer only."]),
            (address, "en", ["served over the network", "Kept on the computer that runs this demo."]),
            (address, "zh-CN", ["通过网络提供", "保存在运行本演示的电脑上。"]),
        ]
        for host, accept, wanted in cases:
            with self.subTest(host=host, accept=accept):
                page = request(port, "GET", "/", headers={"Accept-Language": accept}, host=host)[2].decode()
                for text in wanted:
                    self.assertIn(text, page)
                if host != "127.0.0.1":
                    self.assertNotIn("this computer", page)
                    self.assertNotIn("本机", page)

    def test_host_option_chooses_the_address(self):
        port = free_port()
        proc = start_server(self.tmp.name, port, ["--host", "127.0.0.2"])
        self.addCleanup(stop, proc)
        wait_ready(proc, port, host="127.0.0.2")
        with self.assertRaises(OSError):
            request(port, "HEAD", "/", host="127.0.0.1")

    def test_port_in_use_exits_1_with_message(self):
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as busy:
            busy.bind(("127.0.0.1", 0))
            busy.listen()
            port = busy.getsockname()[1]
            proc = start_server(self.tmp.name, port)
            try:
                self.assertEqual(proc.wait(10), 1)
                err = proc.stderr.read().decode()
            finally:
                stop(proc)
        self.assertIn(str(port), err)
        self.assertIn("in use", err)
        self.assertEqual(len(err.strip().splitlines()), 1, err)

    def _session_and_upload(self, port, session=None):
        """The session cookie the root page hands out (or the given one) and an upload's status."""
        if session is None:
            session = request(port, "GET", "/")[1]["Set-Cookie"].split(";")[0]
        status = request(port, "POST", "/inbox/upload?name=r.alog", body=b"{'title': 'r'}",
                         headers={"Cookie": session})[0]
        return session, status

    def test_sessions_outlive_a_restart_and_no_token_is_kept_or_logged(self):
        port = free_port()
        proc = start_server(self.tmp.name, port)
        wait_ready(proc, port)
        session, status = self._session_and_upload(port)
        self.assertEqual(status, 200)
        proc.kill()
        proc.wait(10)
        first_log = proc.stderr.read().decode()
        proc.stderr.close()

        proc = start_server(self.tmp.name, port)
        self.addCleanup(stop, proc)
        wait_ready(proc, port)
        self.assertEqual(self._session_and_upload(port, session)[1], 200,
                         "the session of the server before its restart")
        self.assertEqual(self._session_and_upload(port, "emberly_session=" + "0" * 32)[1], 401)
        token = session.split("=", 1)[1]
        kept = [name for name in os.listdir(self.tmp.name) if not name.startswith(".")]
        self.assertIn("sessions.json", kept)
        with open(os.path.join(self.tmp.name, "sessions.json"), encoding="utf-8") as f:
            self.assertNotIn(token, f.read())
        self.assertNotIn(token, first_log)
        self.assertEqual([n for n in os.listdir(self.tmp.name) if n.startswith(".sessions-")], [],
                         "no temporary file left beside it")

    def test_a_damaged_sessions_file_only_asks_clients_to_sign_in_anew(self):
        with open(os.path.join(self.tmp.name, "sessions.json"), "w", encoding="utf-8") as f:
            f.write('{"sessions": {"ab')
        port = free_port()
        proc = start_server(self.tmp.name, port)
        self.addCleanup(stop, proc)
        wait_ready(proc, port)
        self.assertEqual(self._session_and_upload(port)[1], 200)

    def test_sigterm_exits_0_promptly_despite_stalled_client(self):
        port = free_port()
        proc = start_server(self.tmp.name, port)
        self.addCleanup(stop, proc)
        wait_ready(proc, port)
        # A client that sent half a request keeps a handler thread busy.
        stalled = socket.create_connection(("127.0.0.1", port))
        self.addCleanup(stalled.close)
        stalled.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n")
        time.sleep(0.2)
        started = time.monotonic()
        proc.send_signal(signal.SIGTERM)
        self.assertEqual(proc.wait(5), 0)
        self.assertLess(time.monotonic() - started, 3)


if __name__ == "__main__":
    unittest.main()
