"""What the benchmarks share: private desktops (Xvfb, a session bus, XDG folders), the programs
measured (the shell, its peers — MiniBrowser, Chromium's app window, GNOME Web — and the server
alone), their process trees and what /proc tells of each process.

Every wait is a poll with a deadline; the only fixed waits are the measurement windows."""

import ctypes
import http.client
import json
import os
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import textwrap
import time

BENCH = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(BENCH)
PROBE = os.path.join(BENCH, "probe")
SYSTEM_PYTHON = "/usr/bin/python3"
WEBKIT_PACKAGE = "libwebkit2gtk-4.1-0"
POLL = 0.002
# The size of the screen; the shell's window and MiniBrowser's fit in it.
SCREEN = "1600x1200x24"


class BenchError(RuntimeError):
    """A run could not be measured (a program did not start, a page did not load)."""


def wait_for(get, what, timeout=30.0, interval=POLL):
    deadline = time.monotonic() + timeout
    while True:
        value = get()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise BenchError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def minibrowser():
    """WebKitGTK's MiniBrowser, as Debian's engine package ships it."""
    found = subprocess.run(["dpkg", "-L", WEBKIT_PACKAGE], capture_output=True, text=True)
    for line in found.stdout.splitlines():
        if line.endswith("/MiniBrowser") and os.access(line, os.X_OK):
            return line
    raise BenchError("no MiniBrowser in %s" % WEBKIT_PACKAGE)


def become_subreaper():
    """Orphans of the measured programs (a web process outliving its parent) come to this
    process, so they can be told apart from the living and reaped."""
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_CHILD_SUBREAPER = 36
    libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


# ----------------------------------------------------------------------------------------------
# /proc


def stat_fields(pid):
    """Fields of /proc/PID/stat after the command name (state, parent, ...), or None."""
    try:
        with open("/proc/%d/stat" % pid, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return None
    return text.rsplit(")", 1)[1].split()


def command_name(pid):
    try:
        with open("/proc/%d/comm" % pid, encoding="utf-8", errors="replace") as f:
            return f.read().strip()
    except OSError:
        return ""


def all_parents():
    """{pid: parent pid} of every process that has not ended (zombies left out)."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            fields = stat_fields(int(entry))
            if fields and fields[0] not in ("Z", "X"):
                parents[int(entry)] = int(fields[1])
    return parents


def descendants(root):
    """root and every living process below it."""
    parents = all_parents()
    children = {}
    for pid, parent in parents.items():
        children.setdefault(parent, []).append(pid)
    found, todo = [], [root] if root in parents else []
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def identity(pid):
    """(pid, start time): a pid reused by another process is another process."""
    fields = stat_fields(pid)
    return (pid, fields[19]) if fields else None


def is_alive(ident):
    fields = stat_fields(ident[0])
    return fields is not None and fields[0] not in ("Z", "X") and fields[19] == ident[1]


def reap_orphans(keep=()):
    """Reaps ended processes that were handed to this (subreaper) process."""
    me = os.getpid()
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in keep:
            continue
        fields = stat_fields(int(entry))
        if fields and fields[0] == "Z" and int(fields[1]) == me:
            try:
                os.waitpid(int(entry), os.WNOHANG)
            except ChildProcessError:
                pass


# What each process of a tree is. The server child is measured apart.
ROLES = {
    "hearthmill": "UI",
    "MiniBrowser": "UI",
    "epiphany": "UI",
    "WebKitWebProces": "web",
    "WebKitNetworkPr": "network",
    "bwrap": "sandbox",
    "xdg-dbus-proxy": "sandbox",
    "python3": "server",
}
ROLE_ORDER = ["UI", "web", "network", "sandbox", "server"]
# Chromium's processes all carry its name; their --type tells them apart.
CHROMIUM_ROLES = {
    "": "UI",
    "renderer": "web",
    "zygote": "sandbox",
    "gpu-process": "gpu",
}


def arguments_of(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().decode(errors="replace").split("\0")
    except OSError:
        return []


def role_of(pid):
    name = command_name(pid)
    if name == "chromium":
        arguments = arguments_of(pid)
        kind = next((a.split("=", 1)[1] for a in arguments if a.startswith("--type=")), "")
        if kind == "utility":
            return "network" if any("NetworkService" in a for a in arguments) else "utility"
        return CHROMIUM_ROLES.get(kind, kind)
    return ROLES.get(name, name or "other")


# Files only the browsers map. PSS divides each page among the processes that map it, so any
# other program holding them (a peer left from an earlier run, say) makes the measured ones
# look smaller than they are.
BROWSER_FILES = ("/libwebkit2gtk-4.1.so", "/libjavascriptcoregtk-4.1.so", "/chromium/chromium")


def browser_file_mapped_by(pid):
    """The first of BROWSER_FILES the process maps, or None (also when its maps are unreadable)."""
    try:
        with open("/proc/%d/maps" % pid, encoding="utf-8", errors="replace") as f:
            for line in f:
                fields = line.split(None, 5)
                if len(fields) == 6 and any(name in fields[5] for name in BROWSER_FILES):
                    return fields[5].strip()
    except OSError:
        pass
    return None


def foreign_sharers(own=()):
    """[(pid, command name, file)] of the processes outside `own` (and this one) that map one
    of BROWSER_FILES, as far as this process may read their maps."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in own or int(entry) == os.getpid():
            continue
        shared = browser_file_mapped_by(int(entry))
        if shared:
            found.append((int(entry), command_name(int(entry)), shared))
    return found


def refuse_foreign_sharers(own=()):
    """A BenchError naming the processes that would share the measured programs' pages."""
    found = foreign_sharers(own)
    if found:
        raise BenchError("other processes map the browsers' libraries, so their PSS would be "
                         "divided with them; end them first: " +
                         ", ".join("%d (%s: %s)" % row for row in found))


def memory_of(pid):
    """(PSS, USS) in KiB from /proc/PID/smaps_rollup, or None when it ended."""
    values = {}
    try:
        with open("/proc/%d/smaps_rollup" % pid, encoding="utf-8") as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                    values[parts[0][:-1]] = int(parts[1])
    except OSError:
        return None
    uss = values.get("Private_Clean", 0) + values.get("Private_Dirty", 0)
    uss += values.get("Private_Hugetlb", 0)
    return values.get("Pss", 0), uss


def activity_of(pid):
    """{tid: (voluntary switches, involuntary switches, CPU seconds)} of every thread of the
    process, or None when it ended. The CPU time is the scheduler's (nanoseconds), finer than
    the clock ticks of /proc/PID/stat."""
    threads = {}
    try:
        tids = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return None
    for tid in tids:
        voluntary = involuntary = 0
        try:
            with open("/proc/%d/task/%s/status" % (pid, tid), encoding="utf-8") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        voluntary = int(line.split()[1])
                    elif line.startswith("nonvoluntary_ctxt_switches:"):
                        involuntary = int(line.split()[1])
            with open("/proc/%d/task/%s/schedstat" % (pid, tid), encoding="utf-8") as f:
                cpu = int(f.read().split()[0]) / 1e9
        except (OSError, ValueError, IndexError):
            continue
        threads[int(tid)] = (voluntary, involuntary, cpu)
    return threads


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def answers(port):
    """Whether a HEAD of / on the port gets status 200 now."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=2)
    try:
        connection.request("HEAD", "/")
        return connection.getresponse().status == 200
    except OSError:
        return False
    finally:
        connection.close()


# ----------------------------------------------------------------------------------------------
# Private desktops


class Desktop:
    """Xvfb, a minimal session bus and the XDG folders of one run. Given the folder of an
    earlier desktop, it reuses that one's folders (a user's second start); otherwise they are
    fresh."""

    def __init__(self, folder=None):
        self.kept = folder is not None
        self.folder = folder or tempfile.mkdtemp(prefix="hearthmill-bench.")
        os.chmod(self.folder, 0o700)
        for name in ("config", "data", "state", "cache", "runtime", "tmp", "logs"):
            os.makedirs(os.path.join(self.folder, name), exist_ok=True)
        os.chmod(os.path.join(self.folder, "runtime"), 0o700)
        self.session = os.path.join(self.folder, "session-" + str(time.monotonic_ns()))
        os.makedirs(self.session)
        self._daemons = []
        try:
            display = self._start_x()
            bus = self._start_bus()
        except BaseException:
            self.close()
            raise
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.folder,
            "XDG_CONFIG_HOME": os.path.join(self.folder, "config"),
            "XDG_DATA_HOME": os.path.join(self.folder, "data"),
            "XDG_STATE_HOME": os.path.join(self.folder, "state"),
            "XDG_CACHE_HOME": os.path.join(self.folder, "cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.folder, "runtime"),
            "TMPDIR": os.path.join(self.folder, "tmp"),
            "DISPLAY": display,
            "DBUS_SESSION_BUS_ADDRESS": bus,
            "GDK_BACKEND": "x11",
            "LANG": "C.UTF-8",
            "GSETTINGS_BACKEND": "memory",
            # No assistive technology on these desktops, for either program.
            "NO_AT_BRIDGE": "1",
            "PYTHONPATH": PROBE,
            "PYTHONUNBUFFERED": "1",
        }

    def _read_fd(self, fd, process, what):
        chunks = []

        def line():
            ready, _, _ = select.select([fd], [], [], 0)
            if ready:
                data = os.read(fd, 4096)
                if data:
                    chunks.append(data)
            if process.poll() is not None:
                raise BenchError("%s ended at start" % what)
            return b"\n" in b"".join(chunks)

        wait_for(line, what, timeout=10, interval=0.005)
        os.close(fd)
        return b"".join(chunks).decode().strip()

    def _start_x(self):
        # Claimed as X servers claim a display, never :0: Xvfb -displayfd alone searches from :0
        # and writes no lock file, so it can take a number a test's desktop holds.
        for number in range(1, 400):
            if Desktop._served("/tmp/.X11-unix/X%d" % number):
                continue
            lock = "/tmp/.X%d-lock" % number
            claim = os.path.join(self.session, "x-claim")
            with open(claim, "w", encoding="ascii") as f:
                f.write("%10d\n" % os.getpid())
            try:
                os.link(claim, lock)
            except FileExistsError:
                continue
            finally:
                os.unlink(claim)
            read, write = os.pipe()
            log = open(os.path.join(self.session, "xvfb.log"), "ab")
            process = subprocess.Popen(
                ["Xvfb", ":%d" % number, "-nolock", "-noreset", "-displayfd", str(write), "-screen", "0",
                 SCREEN, "-nolisten", "tcp"],
                pass_fds=(write,), stdout=log, stderr=log, stdin=subprocess.DEVNULL)
            log.close()
            os.close(write)
            self._daemons.append(process)
            self._x_lock = lock
            try:
                return ":" + self._read_fd(read, process, "Xvfb")
            except BenchError:
                self.close()
                continue
        raise BenchError("no X display could be started")

    @staticmethod
    def _served(path):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(5)
            try:
                s.connect(path)
                return True
            except OSError:
                return False

    def _start_bus(self):
        conf = os.path.join(self.session, "session.conf")
        with open(conf, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent("""\
                <!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
                 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
                <busconfig>
                  <type>session</type>
                  <listen>unix:tmpdir=%s</listen>
                  <auth>EXTERNAL</auth>
                  <policy context="default">
                    <allow send_destination="*" eavesdrop="true"/>
                    <allow eavesdrop="true"/>
                    <allow own="*"/>
                  </policy>
                </busconfig>
                """ % self.session))
        read, write = os.pipe()
        log = open(os.path.join(self.session, "bus.log"), "wb")
        process = subprocess.Popen(
            ["dbus-daemon", "--config-file=" + conf, "--nofork", "--print-address=%d" % write],
            pass_fds=(write,), stdout=log, stderr=log, stdin=subprocess.DEVNULL)
        log.close()
        os.close(write)
        self._daemons.append(process)
        return self._read_fd(read, process, "the session bus")

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def close(self):
        for process in reversed(self._daemons):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self._daemons = []
        if getattr(self, "_x_lock", None):
            try:
                os.unlink(self._x_lock)
            except OSError:
                pass
            self._x_lock = None

    def remove(self):
        self.close()
        Desktop.remove_folder(self.folder)

    @staticmethod
    def remove_folder(folder):
        if folder:
            shutil.rmtree(folder, ignore_errors=True)


# ----------------------------------------------------------------------------------------------
# The programs measured


class Program:
    """One measured program with its process tree. Started with a load report file: the moment
    its page's load event fired is read from there."""

    def __init__(self, name, argv, env, cwd=None, log_folder=None):
        self.name = name
        self.report = os.path.join(log_folder or tempfile.gettempdir(),
                                   "%s-%d.loaded" % (name, time.monotonic_ns()))
        env = dict(env)
        env["HEARTHMILL_BENCH_LOAD_REPORT"] = self.report
        log = open(os.path.join(log_folder or tempfile.gettempdir(), name + ".log"), "ab")
        self.spawned = time.monotonic()
        self.process = subprocess.Popen(argv, env=env, cwd=cwd, stdout=log, stderr=log,
                                        stdin=subprocess.DEVNULL, start_new_session=True)
        log.close()
        self.pid = self.process.pid

    def loaded_at(self, timeout=30.0):
        """The moment the page reported its load event (monotonic seconds)."""

        def first_report():
            if self.process.poll() is not None:
                raise BenchError("%s ended (status %s) before its page loaded"
                                 % (self.name, self.process.returncode))
            try:
                with open(self.report, encoding="utf-8") as f:
                    line = f.readline()
            except OSError:
                return None
            return float(line) if line.endswith("\n") else None

        return wait_for(first_report, "%s's page to load" % self.name, timeout)

    def first_page(self, timeout=30.0):
        """Seconds from the spawn to the page's load event."""
        return self.loaded_at(timeout) - self.spawned

    def tree(self):
        return descendants(self.pid)

    def by_role(self):
        """{role: [pid]} of the living processes of the tree."""
        roles = {}
        for pid in self.tree():
            roles.setdefault(role_of(pid), []).append(pid)
        return roles

    def stop(self, timeout=10.0):
        """Ends the program and whatever of its tree is left: SIGTERM, then SIGKILL."""
        tree = [ident for ident in map(identity, self.tree()) if ident]
        if self.process.poll() is None:
            self.process.terminate()
        try:
            wait_for(lambda: not any(is_alive(i) for i in tree) or None, "the end",
                     timeout, interval=0.02)
        except BenchError:
            for ident in tree:
                if is_alive(ident):
                    os.kill(ident[0], signal.SIGKILL)
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        reap_orphans()


# The peers of the shell, by name: what a user would open instead.
PEERS = {
    "minibrowser": "MiniBrowser --enable-sandbox",
    "chromium": "Chromium --app",
    "epiphany": "GNOME Web",
}


def chromium_command(profile, url):
    """Chromium's app window (a window without tabs) on the address, as a user starts it, with
    no first-run questions and no keyring on these desktops. Its sandbox cannot run as root."""
    command = ["chromium", "--app=" + url, "--user-data-dir=" + profile, "--no-first-run",
               "--no-default-browser-check", "--password-store=basic", "--disable-gpu"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    return command


def project_with_server(folder, cli_source):
    """A project folder (as the shell's EMBERLY_PROJECT) whose emberly.cli is cli_source."""
    package = os.path.join(folder, "emberly")
    os.makedirs(package, exist_ok=True)
    with open(os.path.join(package, "__init__.py"), "w", encoding="utf-8"):
        pass
    with open(os.path.join(package, "cli.py"), "w", encoding="utf-8") as f:
        f.write(cli_source)
    return folder


FIXTURE_CLI = "import loadreport\n\nloadreport.serve_fixture()\n"


def on_shell(session, measure, env_extra=None):
    """measure(shell) for the shell on the demo, on a desktop of its own, ended afterwards."""
    desktop = Desktop()
    try:
        shell = session.start_shell(desktop, "demo", env_extra=env_extra)
        try:
            return measure(shell)
        finally:
            shell.stop()
    finally:
        desktop.remove()


def on_minibrowser(session, measure):
    """measure(browser) for MiniBrowser on the demo server started alone, both on a desktop of
    their own, ended afterwards."""
    return on_peer(session, "minibrowser", measure)


def on_peer(session, peer, measure):
    """measure(browser) for the peer (a name of PEERS) on the demo server started alone, both on
    a desktop of its own with fresh folders, ended afterwards."""
    desktop = Desktop()
    try:
        server = session.start_server("demo", desktop.env)
        try:
            browser = session.start_peer(peer, desktop, server)
            try:
                return measure(browser)
            finally:
                browser.stop()
        finally:
            server.stop()
    finally:
        desktop.remove()


class Pages:
    """The pages a benchmark opens: the fixture page (a server that does nothing else) and the
    demo overview (the demo server of this repository)."""

    def __init__(self, folder, demo_project=REPO):
        self.projects = {
            "fixture": project_with_server(os.path.join(folder, "fixture-project"), FIXTURE_CLI),
            "demo": demo_project,
        }

    def project(self, page):
        return self.projects[page]


class Session:
    """What every benchmark gets: the built bundle, MiniBrowser, the pages and a scratch folder
    for logs."""

    def __init__(self, bundle, keep_logs=False, demo_project=REPO, shell_env=None):
        self.bundle = bundle
        self.shell = os.path.join(bundle, "hearthmill")
        if not os.access(self.shell, os.X_OK):
            raise BenchError("no shell at %s that this account (uid %d) may run: build it "
                             "first, or let the account enter its folders" % (self.shell,
                                                                              os.geteuid()))
        self.minibrowser = minibrowser()
        self.scratch = tempfile.mkdtemp(prefix="hearthmill-bench-session.")
        self.pages = Pages(self.scratch, demo_project)
        self.keep_logs = keep_logs
        self.shell_env = dict(shell_env or {})
        become_subreaper()

    def close(self):
        if self.keep_logs:
            print("bench: logs kept in %s" % self.scratch)
        else:
            shutil.rmtree(self.scratch, ignore_errors=True)

    # -- the three programs

    def start_shell(self, desktop, page="demo", remote=None, env_extra=None):
        """The shell in local mode on the page's project, or in remote mode on the address."""
        env = dict(desktop.env)
        env["EMBERLY_PROJECT"] = self.pages.project(page)
        env.update(self.shell_env)
        env.update(env_extra or {})
        if remote:
            folder = os.path.join(env["XDG_CONFIG_HOME"], self.support_folder())
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "defaults.json"), "w", encoding="utf-8") as f:
                json.dump({"serverURL": remote}, f)
        return Program("shell", [self.shell], env, log_folder=desktop.session)

    def start_minibrowser(self, desktop, server):
        """MiniBrowser on the page of a server started alone; that server reports the load."""
        return self.start_peer("minibrowser", desktop, server)

    def start_peer(self, peer, desktop, server):
        """The peer (a name of PEERS) on the page of a server started alone, its profile in the
        desktop's folder (so a desktop that keeps the folders keeps it); the server reports the
        load, as it does for the shell."""
        argv = {
            # The shell runs its web process in the sandbox; so does the peer.
            "minibrowser": lambda: [self.minibrowser, "--enable-sandbox", server.url],
            "chromium": lambda: chromium_command(desktop.path("chromium-profile"), server.url),
            "epiphany": lambda: ["epiphany", "--profile=" + desktop.path("epiphany-profile"),
                                 "--new-window", server.url],
        }[peer]()
        browser = Program(peer, argv, desktop.env, log_folder=desktop.session)
        browser.report = server.report
        return browser

    def start_server(self, page, env):
        """The server alone, as the shell would start it; returns it and its port once it
        answers (its start time is the program's first_page)."""
        port = free_port()
        env = dict(env)
        server = Program("server", [SYSTEM_PYTHON, "-m", "emberly.cli", "web", "--port",
                                    str(port)], env, cwd=self.pages.project(page),
                         log_folder=self.scratch)

        def ready():
            if server.process.poll() is not None:
                raise BenchError("the server ended (status %s) at start"
                                 % server.process.returncode)
            return answers(port)

        wait_for(ready, "the server to answer", timeout=20)
        server.ready = time.monotonic() - server.spawned
        server.port = port
        server.url = "http://127.0.0.1:%d/" % port
        return server

    def support_folder(self):
        try:
            with open(os.path.join(self.bundle, "Info.json"), encoding="utf-8") as f:
                return json.load(f).get("EmberlySupportFolder", "Emberly")
        except (OSError, ValueError):
            return "Emberly"
