"""What the end-to-end tests share: starting the built application on the private desktop that
run-in-desktop made, reading its interface as assistive technology does (AT-SPI), driving it
through its D-Bus actions and the keyboard (xdotool), and small servers and handlers of the
test's own.

Every wait is a poll with a deadline (every 100 ms), never a fixed sleep.
"""

import contextlib
import faulthandler
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import threading
import time
import traceback

import pyatspi
from gi.repository import Gio, GLib

POLL = 0.1
# Seconds after which a case that has not ended prints where it is.
CASE_WATCHDOG = 60

BUNDLE = os.environ.get("HEARTHMILL_BUNDLE", "")
SOURCE_DIR = os.environ.get("HEARTHMILL_SOURCE_DIR", "")
EXECUTABLE = os.path.join(BUNDLE, "hearthmill")


def _bundle_info():
    try:
        with open(os.path.join(BUNDLE, "Info.json"), encoding="utf-8") as f:
            info = json.load(f)
    except (OSError, ValueError):
        return {}
    return info if isinstance(info, dict) else {}


INFO = _bundle_info()
APP_ID = INFO.get("ApplicationId", "io.hearthmill.Emberly")
OBJECT_PATH = "/" + APP_ID.replace(".", "/")
SUPPORT_FOLDER = INFO.get("EmberlySupportFolder", "Emberly")
TITLE = "炉边豆舍 Hearthmill"


class Failure(AssertionError):
    """A check of a test did not hold."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_equal(actual, expected, what):
    if actual != expected:
        raise Failure("%s: expected %r, got %r" % (what, expected, actual))


# ----------------------------------------------------------------------------------------------
# Waiting


def wait_for(get, what, timeout=20.0, until=bool):
    """Polls get() every 100 ms until until(value) holds and returns the value; raises Failure
    naming what was awaited and what was last seen (a value or an error) at the deadline."""
    deadline = time.monotonic() + timeout
    last = "nothing yet"
    while True:
        try:
            value = get()
            if until(value):
                return value
            last = repr(value)
        except Failure:
            raise
        except Exception as error:  # the object may be gone or not there yet
            last = "%s: %s" % (type(error).__name__, error)
        if time.monotonic() >= deadline:
            raise Failure("timed out after %.0f s waiting for %s; last seen: %s"
                          % (timeout, what, last[:2000]))
        time.sleep(POLL)


# ----------------------------------------------------------------------------------------------
# The user's folders and the application's files in them


def xdg(name):
    return os.environ[name]


def defaults_path():
    return os.path.join(xdg("XDG_CONFIG_HOME"), SUPPORT_FOLDER, "defaults.json")


def log_path():
    """The server log: the server child's standard output and error."""
    return os.path.join(xdg("XDG_STATE_HOME"), "Logs", SUPPORT_FOLDER + ".log")


def read_defaults():
    try:
        with open(defaults_path(), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def write_defaults(values):
    os.makedirs(os.path.dirname(defaults_path()), exist_ok=True)
    with open(defaults_path(), "w", encoding="utf-8") as f:
        json.dump(values, f)


def reset_user_state():
    """Forgets what an earlier case of the same script left: defaults, log, site data."""
    for path in (os.path.join(xdg("XDG_CONFIG_HOME"), SUPPORT_FOLDER),
                 os.path.join(xdg("XDG_STATE_HOME"), "Logs"),
                 os.path.join(xdg("XDG_DATA_HOME"), SUPPORT_FOLDER),
                 os.path.join(xdg("XDG_DATA_HOME"), APP_ID),
                 os.path.join(xdg("XDG_CACHE_HOME"), APP_ID)):
        shutil.rmtree(path, ignore_errors=True)


def scratch_folder(prefix):
    return tempfile.mkdtemp(prefix=prefix + ".", dir=os.environ.get("TMPDIR"))


def make_project(cli_source, prefix="project"):
    """A project folder whose server code is the given emberly/cli.py (started by the shell as
    `python3 -m emberly.cli web --port N`)."""
    folder = scratch_folder(prefix)
    package = os.path.join(folder, "emberly")
    os.makedirs(package)
    with open(os.path.join(package, "__init__.py"), "w", encoding="utf-8"):
        pass
    with open(os.path.join(package, "cli.py"), "w", encoding="utf-8") as f:
        f.write(textwrap.dedent(cli_source))
    return folder


def page_server_project(html, prefix="page-project", before_serving=""):
    """A project folder whose server answers HEAD and GET of every path with the given page, on
    127.0.0.1 at the port the shell passes; before_serving is Python run just before it binds
    the port (a child of its own, a delay, ...)."""
    prelude = textwrap.indent(textwrap.dedent(before_serving), " " * 8)
    return make_project("""
        import argparse
        import http.server

        PAGE = %r.encode()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_HEAD(self):
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(PAGE)))
                self.end_headers()

            def do_GET(self):
                self.do_HEAD()
                self.wfile.write(PAGE)

            def log_message(self, *args):
                pass

        parser = argparse.ArgumentParser()
        parser.add_argument("command")
        parser.add_argument("--port", type=int, required=True)
        port = parser.parse_args().port
%s
        http.server.HTTPServer(("127.0.0.1", port), Handler).serve_forever()
    """ % (html, prelude), prefix)


# A server that never answers: the start page stays.
SILENT_SERVER = """
    import time
    while True:
        time.sleep(60)
"""


# ----------------------------------------------------------------------------------------------
# Processes


def _stat_fields(pid):
    """The fields of /proc/PID/stat after the command name: state, parent, process group, ..."""
    try:
        with open("/proc/%s/stat" % pid, encoding="utf-8", errors="replace") as f:
            return f.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None


def _command_line(pid):
    try:
        with open("/proc/%s/cmdline" % pid, "rb") as f:
            return [part.decode(errors="replace") for part in f.read().split(b"\0") if part]
    except OSError:
        return []


def is_running(pid):
    fields = _stat_fields(pid)
    return fields is not None and fields[0] not in ("Z", "X")


def _processes(wanted):
    """{pid: command line} of the running processes whose stat fields satisfy wanted."""
    found = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            fields = _stat_fields(entry)
            if fields and fields[0] not in ("Z", "X") and wanted(fields):
                found[int(entry)] = _command_line(entry)
    return found


def children_of(pid):
    """The processes whose parent is pid, with their command lines."""
    return _processes(lambda fields: int(fields[1]) == pid)


def group_processes():
    """The processes of this test's process group (run-in-desktop made it)."""
    group = os.getpgrp()
    return _processes(lambda fields: int(fields[2]) == group)


def web_processes(pid):
    """The ids of WebKit's web processes under pid (with the sandbox they sit under bwrap)."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            fields = _stat_fields(entry)
            if fields and fields[0] not in ("Z", "X"):
                parents.setdefault(int(fields[1]), []).append(int(entry))
    found, waiting = [], [pid]
    while waiting:
        for child in parents.get(waiting.pop(), []):
            waiting.append(child)
            command = _command_line(child)
            if command and os.path.basename(command[0]) == "WebKitWebProcess":
                found.append(child)
    return found


def environment_of(pid):
    """The environment a process started with, {name: value}."""
    with open("/proc/%d/environ" % pid, "rb") as f:
        entries = [entry.decode(errors="replace") for entry in f.read().split(b"\0")]
    return dict(entry.split("=", 1) for entry in entries if "=" in entry)


def server_child(pid):
    """The id of the application's server child (`… -m emberly.cli web --port N`), or None."""
    for child, command in children_of(pid).items():
        if "emberly.cli" in command:
            return child
    return None


def run(command, timeout=10, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=timeout, **kwargs)


# ----------------------------------------------------------------------------------------------
# Reading the interface (AT-SPI)


def role(obj):
    return obj.getRoleName()


def fresh(obj):
    # Without a running main loop the client's cache goes stale: read anew every time.
    obj.clear_cache()
    return obj


def children(obj):
    fresh(obj)
    return [child for child in obj if child is not None]


def descendants(obj, wanted=lambda o: True, max_depth=40):
    found = []

    def walk(node, depth):
        for child in children(node):
            if wanted(child):
                found.append(child)
            if depth < max_depth:
                walk(child, depth + 1)

    walk(obj, 0)
    return found


def first_descendant(obj, wanted):
    for child in children(obj):
        if wanted(child):
            return child
        inner = first_descendant(child, wanted)
        if inner is not None:
            return inner
    return None


def attributes_of(obj):
    try:
        pairs = fresh(obj).getAttributes()
    except GLib.Error:
        return {}
    return dict(pair.partition(":")[::2] for pair in pairs)


def has_state(obj, state):
    return fresh(obj).getState().contains(state)


def text_of(obj):
    """The text an assistive technology reads from obj and everything in it; embedded objects
    (links in a paragraph, say) are read in place."""
    kids = children(obj)
    try:
        own = obj.queryText().getText(0, -1)
    except NotImplementedError:
        own = None
    if own is None:
        return "\n".join(filter(None, (text_of(child) for child in kids)))
    parts = own.split("\ufffc")
    text = parts[0]
    for index, part in enumerate(parts[1:]):
        text += (text_of(kids[index]) if index < len(kids) else "") + part
    return text


def actions_of(obj):
    try:
        action = fresh(obj).queryAction()
    except NotImplementedError:
        return {}
    return {action.getName(i): i for i in range(action.nActions)}


def do_action(obj, *names):
    """Performs the first of the named actions obj offers (an accessible click, say)."""
    offered = actions_of(obj)
    for name in names:
        if name in offered:
            obj.queryAction().doAction(offered[name])
            return
    raise Failure("%s %r offers none of %s (only %s)"
                  % (role(obj), obj.name, names, sorted(offered)))


# How GTK names the printable keys the menus use.
_KEY_NAMES = {"comma": ",", "plus": "+", "minus": "-", "equal": "=", "bracketleft": "[",
              "bracketright": "]", "period": "."}
_MODIFIER_NAMES = {"Primary": "Ctrl", "Control": "Ctrl", "Shift": "Shift", "Alt": "Alt"}


def _human_key(binding):
    """'<Primary><Shift>z' -> 'Ctrl+Shift+Z', '<Primary>comma' -> 'Ctrl+,'."""
    modifiers = []
    rest = binding
    while rest.startswith("<") and ">" in rest:
        end = rest.index(">")
        modifiers.append(_MODIFIER_NAMES.get(rest[1:end], rest[1:end]))
        rest = rest[end + 1:]
    return "+".join(modifiers + [_KEY_NAMES.get(rest, rest).upper()])


def accelerator_of(obj):
    """The accelerator shown beside a menu item, as 'Ctrl+Q' (empty when it has none). GTK gives
    the action's key binding as 'mnemonic;path;accelerator'."""
    try:
        action = fresh(obj).queryAction()
    except NotImplementedError:
        return ""
    for i in range(action.nActions):
        binding = action.getKeyBinding(i) or ""
        accelerator = binding.split(";")[-1] if binding else ""
        if accelerator:
            return _human_key(accelerator)
    return ""


def desktop_applications():
    desktop = pyatspi.Registry.getDesktop(0)
    desktop.clear_cache()
    return [app for app in desktop if app is not None]


# ----------------------------------------------------------------------------------------------
# The application under test


class App:
    """The built application, started as a child of the test with its output in files."""

    def __init__(self, env_extra=None, args=(), language=None):
        self.folder = scratch_folder("app")
        self.stdout_path = os.path.join(self.folder, "stdout")
        self.stderr_path = os.path.join(self.folder, "stderr")
        env = dict(os.environ)
        env.pop("LANGUAGE", None)
        if language:
            env["LANGUAGE"] = language
        env.setdefault("G_MESSAGES_DEBUG", "Hearthmill")
        env.update(env_extra or {})
        self.env = env
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen([EXECUTABLE, *args], env=env, stdout=out,
                                            stderr=err, stdin=subprocess.DEVNULL)
        self.pid = self.process.pid
        self._accessible = None
        self._main_window = None

    # -- the process

    def exit_status(self):
        return self.process.poll()

    def wait_exit(self, timeout=15.0, what="the application to end"):
        wait_for(lambda: self.process.poll() is not None, what, timeout)
        return self.process.returncode

    def signal(self, number=signal.SIGTERM):
        self.process.send_signal(number)

    def stop(self):
        """Ends the application if it still runs: SIGTERM, then SIGKILL."""
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def output(self):
        texts = []
        for path in (self.stdout_path, self.stderr_path):
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    texts.append(f.read())
            except OSError:
                pass
        return "\n".join(texts)

    # -- the accessible tree

    def accessible(self, timeout=20.0):
        if self._accessible is not None:
            return fresh(self._accessible)

        def find():
            check(self.process.poll() is None,
                  "the application ended (status %s) before it showed up in AT-SPI"
                  % self.process.returncode)
            for app in desktop_applications():
                try:
                    if app.get_process_id() == self.pid:
                        return app
                except GLib.Error:
                    continue
            return None

        self._accessible = wait_for(find, "the application in AT-SPI (pid %d)" % self.pid,
                                    timeout)
        return self._accessible

    def windows(self):
        return children(self.accessible())

    def frame(self, timeout=20.0):
        def find():
            frames = [w for w in self.windows() if role(w) == "frame"]
            return frames[0] if frames else None
        return wait_for(find, "the main window (a frame)", timeout)

    def title(self):
        return fresh(self.frame()).name

    def menu_bar(self):
        return wait_for(lambda: first_descendant(self.frame(), lambda o: role(o) == "menu bar"),
                        "the menu bar")

    def menus(self):
        """[(menu title, [(item role, item name, accelerator, checked)])] in order."""
        result = []
        for menu in children(self.menu_bar()):
            items = []
            for item in children(menu):
                items.append((role(item), item.name, accelerator_of(item),
                              has_state(item, pyatspi.STATE_CHECKED)))
            result.append((menu.name, items))
        return result

    def document(self, timeout=20.0):
        return wait_for(
            lambda: first_descendant(self.frame(), lambda o: role(o) == "document web"),
            "the web document", timeout)

    def page_text(self):
        return text_of(self.document())

    def wait_for_page_text(self, needle, timeout=20.0):
        """Waits until the page's text holds needle; returns the whole text."""
        return wait_for(self.page_text, "the page to show %r" % needle, timeout,
                        until=lambda text: needle in text)

    def find_in_page(self, wanted, what, timeout=20.0):
        return wait_for(lambda: first_descendant(self.document(), wanted), what, timeout)

    def page_address(self):
        """The address of the page the web view shows, as its document tells it."""
        for attribute in self.document().queryDocument().getAttributes():
            name, _, value = attribute.partition(":")
            if name == "URI":
                return value
        return None

    def element(self, element_id, timeout=20.0):
        """The page's element with that id (WebKit gives it as the attribute "id")."""
        return self.find_in_page(lambda o: attributes_of(o).get("id") == element_id,
                                 "the element #%s in the page" % element_id, timeout)

    def dialogs(self):
        return [w for w in self.windows()
                if role(w) in ("alert", "dialog", "file chooser")
                and has_state(w, pyatspi.STATE_SHOWING)]

    def wait_for_dialog(self, timeout=20.0):
        return wait_for(lambda: (self.dialogs() or [None])[0], "a dialog of the application",
                        timeout)

    def dialog_labels(self, dialog):
        """The texts of a dialog's labels (an alert's primary and secondary text), in order."""
        return [text_of(label) for label in descendants(dialog, lambda o: role(o) == "label")]

    def dialog_buttons(self, dialog):
        return [button.name for button in descendants(dialog, lambda o: role(o) == "push button")]

    def click_button(self, dialog, name):
        """Clicks a dialog's push button as assistive technology does."""
        buttons = descendants(dialog, lambda o: role(o) == "push button" and o.name == name)
        check(buttons, "no button %r in the dialog (buttons: %r)"
              % (name, self.dialog_buttons(dialog)))
        do_action(buttons[0], "click", "press", "activate")

    # -- driving it

    def activate_action(self, name, wait=False):
        """Activates the application action `name` over the session bus. Without wait, the call
        expects no reply, so an action that runs a modal dialog does not hold the test up."""
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        parameters = GLib.Variant("(sava{sv})", (name, [], {}))
        if wait:
            bus.call_sync(APP_ID, OBJECT_PATH, "org.gtk.Actions", "Activate", parameters, None,
                          Gio.DBusCallFlags.NO_AUTO_START, 10000, None)
            return
        message = Gio.DBusMessage.new_method_call(APP_ID, OBJECT_PATH, "org.gtk.Actions",
                                                  "Activate")
        message.set_body(parameters)
        message.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED
                          | Gio.DBusMessageFlags.NO_AUTO_START)
        bus.send_message(message, Gio.DBusSendMessageFlags.NONE)
        bus.flush_sync(None)

    # -- X windows (xdotool)

    def x_windows(self):
        """The visible X windows of the process (WebKit's hidden 10 x 10 window is not)."""
        found = run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)])
        return [int(w) for w in found.stdout.split()]

    def main_window(self, timeout=20.0):
        if self._main_window is None:
            def find():
                titled = [w for w in self.x_windows() if window_name(w).startswith(TITLE)]
                return titled[0] if titled else None
            self._main_window = wait_for(find, "the main X window", timeout)
        return self._main_window

    def dialog_window(self, timeout=20.0):
        main = self.main_window()
        return wait_for(lambda: ([w for w in self.x_windows() if w != main] or [None])[0],
                        "a dialog window of the application", timeout)

    def geometry(self):
        return window_geometry(self.main_window())


def window_name(window):
    return run(["xdotool", "getwindowname", str(window)]).stdout.rstrip("\n")


def window_geometry(window):
    """(x, y, width, height) of an X window, from xdotool."""
    found = run(["xdotool", "getwindowgeometry", "--shell", str(window)]).stdout
    values = dict(line.split("=", 1) for line in found.split() if "=" in line)
    return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))


def focus(window):
    # There is no window manager: give the window the keyboard explicitly.
    run(["xdotool", "windowfocus", "--sync", str(window)])


def key(window, *keys):
    focus(window)
    run(["xdotool", "key", "--clearmodifiers", *keys])


def type_text(window, text):
    focus(window)
    run(["xdotool", "type", "--delay", "10", "--clearmodifiers", text], timeout=30)


def window_manager_running():
    found = run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout
    return "window id" in found


@contextlib.contextmanager
def window_manager():
    """Openbox manages the screen (decorations, focus, maximise, full screen, minimise) while
    the block runs."""
    log = open(os.path.join(scratch_folder("openbox"), "openbox.log"), "wb")
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=log, stderr=log,
                               stdin=subprocess.DEVNULL)
    try:
        wait_for(window_manager_running, "openbox to manage the screen")
        yield
    finally:
        manager.terminate()
        manager.wait()
        log.close()


def screenshot(name):
    """Saves the whole screen into the private folder (run-in-desktop keeps it on failure)."""
    path = os.path.join(os.environ.get("TMPDIR", "/tmp"), name + ".png")
    run(["import", "-window", "root", path], timeout=20)
    return path


# ----------------------------------------------------------------------------------------------
# Servers and handlers of the test's own


def answer(handler, status, body, content_type, headers=(), with_body=True):
    """Answers a request of an http.server handler with a whole body (left out for HEAD)."""
    handler.send_response(status)
    handler.send_header("Content-Type", content_type)
    handler.send_header("Content-Length", str(len(body)))
    for name, value in headers:
        handler.send_header(name, value)
    handler.end_headers()
    if with_body:
        handler.wfile.write(body)


def serve(handler, host="127.0.0.1", port=0):
    """An HTTP server of the handler class on host:port (0: a free one), answering each request
    in a thread of its own, served from a thread of its own until it is shut down."""
    server = http.server.ThreadingHTTPServer((host, port), handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Site:
    """An HTTP server on host:port serving the given pages ({path: html}), in a thread."""

    def __init__(self, pages, host="127.0.0.1", port=0):
        self.pages = dict(pages)
        # The paths asked for, in order.
        self.requested = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def _answer(self, with_body):
                site.requested.append(self.path)
                page = site.pages.get(self.path)
                body = (page if page is not None else "<h1>Not here</h1>").encode()
                answer(self, 200 if page is not None else 404, body, "text/html; charset=utf-8",
                       with_body=with_body)

            def do_GET(self):
                self._answer(True)

            def do_HEAD(self):
                self._answer(False)

            def log_message(self, *args):
                pass

        self.server = serve(Handler, host, port)
        self.host, self.port = self.server.server_address[:2]

    @property
    def address(self):
        return "%s:%d" % (self.host, self.port)

    def url(self, path="/"):
        return "http://%s%s" % (self.address, path)

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class UrlHandler:
    """The desktop's handler for addresses, of the test's own: a desktop entry in
    $XDG_DATA_HOME/applications made the default in $XDG_CONFIG_HOME/mimeapps.list; each address
    it is given is appended to a file. Besides web and mail addresses it takes custom schemes,
    data: addresses and HTML files, so that whatever the application wrongly hands to the desktop
    is seen too."""

    SCHEMES = ("http", "https", "mailto", "foo", "data", "file")
    CONTENT_TYPES = ("text/html", "text/plain")
    DESKTOP_ID = "hearthmill-e2e-url-recorder.desktop"
    # What the shell sets for its own processes alone: not to load GL drivers for nothing, to
    # match fonts in fewer steps and to start before its theme is loaded.
    SHELL_ONLY_VARIABLES = ("GDK_GL", "WEBKIT_DISABLE_DMABUF_RENDERER",
                            "WEBKIT_WEB_RENDER_DEVICE_FILE", "FONTCONFIG_FILE", "GTK_THEME")

    def __init__(self):
        self.folder = scratch_folder("url-handler")
        self.record = os.path.join(self.folder, "opened")
        self.inherited_record = os.path.join(self.folder, "inherited")
        recorder = os.path.join(self.folder, "record.py")
        with open(recorder, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent("""\
                import os, sys
                with open(%r, "a", encoding="utf-8") as f:
                    for address in sys.argv[1:]:
                        f.write(address + "\\n")
                with open(%r, "a", encoding="utf-8") as f:
                    for name in %r:
                        if name in os.environ:
                            f.write(name + "\\n")
                """ % (self.record, self.inherited_record, self.SHELL_ONLY_VARIABLES)))
        types = ["x-scheme-handler/" + scheme for scheme in self.SCHEMES]
        types += list(self.CONTENT_TYPES)
        applications = os.path.join(xdg("XDG_DATA_HOME"), "applications")
        os.makedirs(applications, exist_ok=True)
        with open(os.path.join(applications, self.DESKTOP_ID), "w", encoding="utf-8") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Address recorder\n"
                    "Exec=/usr/bin/python3 %s %%u\nMimeType=%s;\nNoDisplay=true\n"
                    % (recorder, ";".join(types)))
        os.makedirs(xdg("XDG_CONFIG_HOME"), exist_ok=True)
        with open(os.path.join(xdg("XDG_CONFIG_HOME"), "mimeapps.list"), "w",
                  encoding="utf-8") as f:
            f.write("[Default Applications]\n")
            for content_type in types:
                f.write("%s=%s\n" % (content_type, self.DESKTOP_ID))
        for content_type in types:
            found = run(["gio", "mime", content_type]).stdout
            check(self.DESKTOP_ID in found.split("\n")[0],
                  "GIO does not take the test's handler for %s: %s" % (content_type, found))

    def opened(self):
        return self._lines(self.record)

    def inherited(self):
        """Which of SHELL_ONLY_VARIABLES the handler found in its environment, over all calls."""
        return set(self._lines(self.inherited_record))

    @staticmethod
    def _lines(path):
        try:
            with open(path, encoding="utf-8") as f:
                return [line for line in f.read().split("\n") if line]
        except OSError:
            return []


# ----------------------------------------------------------------------------------------------
# Running the cases of a test script


_started = []


def start_app(env_extra=None, args=(), language=None):
    app = App(env_extra, args, language)
    _started.append(app)
    return app


def run_cases(*cases):
    """Runs each case (a function) on a fresh user state, ending whatever application it
    started; prints one line per case and the reason of each failure; exits 1 if any failed."""
    check(os.access(EXECUTABLE, os.X_OK), "no application at %s (HEARTHMILL_BUNDLE)" % EXECUTABLE)
    failed = []
    for case in cases:
        reset_user_state()
        began = time.monotonic()
        # A case that hangs tells where.
        faulthandler.dump_traceback_later(CASE_WATCHDOG, exit=False)
        try:
            case()
        except Exception:
            failed.append(case.__name__)
            print("FAIL %s (%.1f s)" % (case.__name__, time.monotonic() - began), flush=True)
            traceback.print_exc(file=sys.stdout)
            shot = screenshot("failure-" + case.__name__)
            print("  screenshot: %s" % shot)
            for app in _started:
                output = app.output().strip()
                if output:
                    print("  output of the application (pid %d):\n%s"
                          % (app.pid, textwrap.indent(output[-4000:], "    ")))
        else:
            print("ok   %s (%.1f s)" % (case.__name__, time.monotonic() - began), flush=True)
        finally:
            faulthandler.cancel_dump_traceback_later()
            while _started:
                _started.pop().stop()
    if failed:
        print("failed: %s" % ", ".join(failed), flush=True)
        sys.exit(1)
