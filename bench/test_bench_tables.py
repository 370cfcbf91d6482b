"""The rules of the benchmarks' table: a ratio only against a peer measured the same way in the
same runs, a record only from a committed tree, and programs measured as a user, not as root.
  python3 -m unittest bench/test_bench_tables.py"""

import importlib.machinery
import importlib.util
import os
import pwd
import re
import subprocess
import sys
import tempfile
import unittest

BENCH = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, BENCH)

import figures  # noqa: E402
import harness  # noqa: E402


def bench_run():
    loader = importlib.machinery.SourceFileLoader("bench_run", os.path.join(BENCH, "run"))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


class TableTest(unittest.TestCase):
    def rows(self, figure_list):
        found = figures.Figures()
        for name, shell, peer in figure_list:
            found.add(name, "s", shell, peer)
        return {row[0]: row[1:] for row in (f.cells() for f in found)}

    def test_a_figure_without_a_peer_shows_its_value_and_no_ratio(self):
        rows = self.rows([("alone", 2.0, None), ("alone", 4.0, None), ("alone", 3.0, None),
                          ("paired", 1.0, 2.0), ("paired", 3.0, 4.0), ("paired", 2.0, 4.0)])
        self.assertEqual(rows["alone (s)"], ["3.000 [2.000–4.000]", "—", "no peer"])
        self.assertEqual(rows["paired (s)"],
                         ["2.000 [1.000–3.000]", "4.000 [2.000–4.000]", "0.50 [0.50–0.75]"])

    def test_a_peer_in_some_runs_only_is_refused(self):
        for runs in ([(1.0, 2.0), (1.0, None)], [(1.0, None), (1.0, 2.0)]):
            figure = figures.Figure("mixed", "s")
            with self.assertRaises(ValueError):
                for shell, peer in runs:
                    figure.add(shell, peer)

    def test_a_goal_needs_a_peer(self):
        with self.assertRaises(ValueError):
            figures.Figure("alone", "s", goal=1.0).add(1.0, None)


class CommittedTreeTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.tree = self.folder.name
        self.uncommitted = bench_run().uncommitted

    def git(self, *args):
        subprocess.run(["git", "-c", "user.name=bench", "-c", "user.email=bench@localhost",
                        "-c", "commit.gpgsign=false", *args],
                       cwd=self.tree, check=True, capture_output=True)

    def write(self, name, text):
        with open(os.path.join(self.tree, name), "w", encoding="utf-8") as f:
            f.write(text)

    def test_only_a_tree_as_committed_may_be_recorded(self):
        self.assertTrue(self.uncommitted(self.tree), "a folder git does not know")
        self.git("init", "-q")
        self.write("tracked", "one")
        self.git("add", "tracked")
        self.git("commit", "-q", "-m", "one")
        self.assertEqual(self.uncommitted(self.tree), "")
        # Build folders and kept logs are no change of the tree.
        self.write("untracked", "log")
        self.assertEqual(self.uncommitted(self.tree), "")
        self.write("tracked", "two")
        self.assertIn("tracked", self.uncommitted(self.tree))
        self.git("add", "tracked")
        self.assertIn("tracked", self.uncommitted(self.tree), "staged, not committed")


class AccountTest(unittest.TestCase):
    def setUp(self):
        self.run_module = bench_run()
        self.saved = os.environ.get("SUDO_UID")

    def tearDown(self):
        if self.saved is None:
            os.environ.pop("SUDO_UID", None)
        else:
            os.environ["SUDO_UID"] = self.saved

    @unittest.skipUnless(os.geteuid() == 0, "only root changes account")
    def test_as_root_the_programs_are_measured_as_a_user_chromium_with_its_sandbox(self):
        for sudo_uid, expected in ((None, "nobody"), ("0", "nobody"),
                                   (str(pwd.getpwnam("daemon").pw_uid), "daemon")):
            if sudo_uid is None:
                os.environ.pop("SUDO_UID", None)
            else:
                os.environ["SUDO_UID"] = sudo_uid
            self.assertEqual(self.run_module.measuring_account().pw_name, expected, sudo_uid)
        account = self.run_module.measuring_account()
        uid, home, command = self.run_module.measured_as(account, lambda: (
            os.geteuid(), os.environ["HOME"], harness.chromium_command("profile", "http://x/")))
        self.assertEqual((uid, home), (account.pw_uid, account.pw_dir))
        self.assertNotIn("--no-sandbox", command)
        self.assertEqual(os.geteuid(), 0, "this process stays as it was")

    def test_a_failure_while_measuring_ends_the_run(self):
        account = pwd.getpwuid(os.geteuid())

        def fails():
            raise RuntimeError("the shell did not start")

        with self.assertRaises(SystemExit):
            self.run_module.measured_as(account, fails)


class SharingTest(unittest.TestCase):
    """PSS divides a page among the processes that map it: a browser left running elsewhere
    would make the measured programs look smaller."""

    def test_another_process_mapping_a_browser_library_stops_the_memory_figures(self):
        with tempfile.TemporaryDirectory() as folder:
            library = os.path.join(folder, "libwebkit2gtk-4.1.so.0")
            with open(library, "wb") as f:
                f.write(b"\0" * 4096)
            holder = subprocess.Popen([sys.executable, "-c", (
                "import mmap, sys; f = open(sys.argv[1], 'rb'); "
                "m = mmap.mmap(f.fileno(), 0, prot=mmap.PROT_READ); print(flush=True); "
                "sys.stdin.read()"), library],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            try:
                holder.stdout.readline()
                self.assertIn((holder.pid, library),
                              [(row[0], row[2]) for row in harness.foreign_sharers()])
                self.assertNotIn(holder.pid,
                                 [row[0] for row in harness.foreign_sharers({holder.pid})])
                named = r"%d \(.*: %s\)" % (holder.pid, re.escape(library))
                with self.assertRaisesRegex(harness.BenchError, named):
                    harness.refuse_foreign_sharers()
            finally:
                holder.stdin.close()
                holder.wait()
            self.assertNotIn(holder.pid, [row[0] for row in harness.foreign_sharers()])


if __name__ == "__main__":
    unittest.main()
