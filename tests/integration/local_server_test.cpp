// The local server's road with real parts: a real child, real HTTP on loopback, real files and
// the GLib main loop; only the window side is a double.
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <variant>

#include "app/AppDelegate.h"
#include "doubles/FakeApplication.h"
#include "doubles/FakeArtisanProgram.h"
#include "doubles/FakeNetworkMonitor.h"
#include "doubles/FakeNotificationCenter.h"
#include "doubles/FakePrintSystem.h"
#include "platform/gtk/ChildProcesses.h"
#include "platform/gtk/DesktopSystem.h"
#include "platform/gtk/GlibMainQueue.h"
#include "platform/gtk/InotifyFolderWatcher.h"
#include "platform/gtk/LocalFileSystem.h"
#include "platform/gtk/LocalFolderContents.h"
#include "platform/gtk/SoupHttpSession.h"

namespace hearthmill {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    // A file that cannot be opened reads as an empty string, which hasEnded takes to mean that the
    // process is gone.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gone, or a zombie nobody has reaped yet: either way it no longer runs.
bool hasEnded(pid_t pid) {
    std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
    // The state letter follows the program name, which stands in parentheses and may itself hold
    // spaces or parentheses, hence the search from the end. In "1234 (python3) S 1" the last one
    // is at index 13 and the state at 15.
    auto close = stat.rfind(')');
    return close == std::string::npos || stat.size() < close + 3 || stat[close + 2] == 'Z' ||
           stat[close + 2] == 'X';
}

// Joins an AppDelegate to a real child process, real HTTP and the real main loop. A test may first
// put its own Python program in place with useProject; then launch starts the server and runUntil
// turns the loop until the window side shows the result. Members are built in the order they
// stand, so the platform comes after the parts it is made from, and the delegate, declared last,
// is destroyed first.
class LocalServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_autofree gchar* made = g_dir_make_tmp("hearthmill-server-XXXXXX", nullptr);
        ASSERT_NE(made, nullptr);
        root = fs::path(made);
        // Places the server's state under the test's own root; the log test finds the log file
        // below this folder.
        g_setenv("XDG_STATE_HOME", (root / "state").c_str(), TRUE);
        g_setenv("XDG_DATA_HOME", (root / "data").c_str(), TRUE);
        // By default the server runs from the source tree. useProject replaces this, and has to do
        // so before launch.
        g_setenv("EMBERLY_PROJECT", HEARTHMILL_SOURCE_DIR, TRUE);
    }

    void TearDown() override {
        // Stops a server that is still running before its folder is deleted. The demo test has
        // already made this call once, so it can come twice for one delegate.
        if (delegate) {
            delegate->applicationWillTerminate();
        }
        delegate.reset();
        g_unsetenv("EMBERLY_PROJECT");
        fs::remove_all(root);
    }

    // A project whose server is the given Python program.
    void useProject(const std::string& program) {
        fs::path project = root / "project";
        fs::create_directories(project / "emberly");
        // Opened and closed at once, which leaves an empty file and makes the folder a regular
        // Python package.
        std::ofstream(project / "emberly" / "__init__.py");
        std::ofstream(project / "emberly" / "cli.py") << program;
        g_setenv("EMBERLY_PROJECT", project.c_str(), TRUE);
    }

    AppDelegate& app() {
        // Built at first use, so a test can still change the environment through useProject before
        // the delegate exists.
        if (!delegate) {
            delegate = std::make_shared<AppDelegate>(platform);
        }
        return *delegate;
    }

    // The end of launching in local mode: the window, the web view and the server's start.
    void launch() { app().applicationDidFinishLaunching(); }

    // The port of the address the window was given, or 0.
    int shownPort() const {
        if (!application.webView || application.webView->urlLoads.empty()) {
            return 0;
        }
        const std::string& address = application.webView->urlLoads.front().first;
        const std::string prefix = "http://127.0.0.1:";
        if (!address.starts_with(prefix) || !address.ends_with("/")) {
            return 0;
        }
        return std::atoi(address.c_str() + prefix.size());
    }

    // Runs the real main loop until the condition holds or the time is up.
    bool runUntil(const std::function<bool()>& condition, double seconds) {
        double deadline = queue.now() + seconds;
        while (!condition() && queue.now() < deadline) {
            // Turns the loop in slices of at most 0.05 seconds. Some conditions, such as a file
            // appearing or a process ending, wake no event here and have to be asked again
            // regularly.
            queue.runOnce(queue.now() + 0.05);
        }
        return condition();
    }

    fs::path root;
    test::EventLog log;
    // The fakes take a virtual queue, but no test here turns it; the tests are driven by the real
    // queue below.
    test::FakeMainQueue unusedVirtualQueue;
    test::FakeApplication application{log, unusedVirtualQueue};
    gtk::GlibMainQueue queue;
    gtk::DesktopSystem system;
    gtk::ChildProcesses realProcesses;
    // The real launcher, counting the child handles the shell holds.
    struct HandleCountingLauncher : platform::ProcessLauncher {
        // Forwards to the real child and counts itself in liveHandles for as long as it exists. It
        // refers to the launcher's counter, so it must be destroyed before the launcher.
        struct Handle : platform::ChildProcess {
            Handle(std::unique_ptr<platform::ChildProcess> child, int& live)
                : child(std::move(child)), live(live) {
                ++live;
            }
            ~Handle() override { --live; }
            bool isRunning() const override { return child->isRunning(); }
            void terminate() override { child->terminate(); }
            void kill() override { child->kill(); }
            std::unique_ptr<platform::ChildProcess> child;
            int& live;
        };
        explicit HandleCountingLauncher(platform::ProcessLauncher& real) : real(real) {}
        std::variant<std::unique_ptr<platform::ChildProcess>, platform::LaunchFailure> launch(
            const platform::ChildProcessOptions& options,
            std::function<void(const platform::ChildExit&)> onExit) override {
            auto launched = real.launch(options, std::move(onExit));
            // A successful start is wrapped in a counting handle; a launch failure is passed on as
            // it is and counts nothing.
            if (auto* child = std::get_if<std::unique_ptr<platform::ChildProcess>>(&launched)) {
                return std::make_unique<Handle>(std::move(*child), liveHandles);
            }
            return launched;
        }
        void run(const std::string& executable, const std::vector<std::string>& arguments,
                 std::function<void(std::optional<int>)> done) override {
            // Forwarded without counting, since this call hands out no child handle.
            real.run(executable, arguments, std::move(done));
        }
        platform::ProcessLauncher& real;
        int liveHandles = 0;
    } processes{realProcesses};
    gtk::SoupHttpSession http;
    gtk::LocalFileSystem files;
    // Holds nothing: reads come back empty and sets are dropped, so each launch begins without
    // stored settings and no test leaves any for the next.
    struct NoDefaults : platform::UserDefaults {
        explicit NoDefaults(platform::MainQueue& loop) : loop(loop) {}
        std::optional<std::string> string(const std::string&) const override { return {}; }
        void setString(const std::string&, const std::string&) override {}
        std::optional<double> number(const std::string&) const override { return {}; }
        void setNumber(const std::string&, double) override {}
        std::optional<std::vector<std::optional<std::string>>> stringArray(
            const std::string&) const override {
            return {};
        }
        void setStringArray(const std::string&, const std::vector<std::string>&) override {}
        void remove(const std::string&) override {}
        // Nothing is ever unwritten.
        void flush(std::function<void(bool)> done) override {
            // Answers through the loop and not inside the call, as the real defaults do, so the
            // caller meets the same order of events.
            loop.async([done = std::move(done)] { done(true); });
        }
        platform::MainQueue& loop;
    } defaults{queue};
    gtk::InotifyFolderWatching folderWatching;
    gtk::LocalFolderContents folderContents;
    test::FakeArtisanProgram artisan{log};
    test::FakePrintSystem printSystem{log, unusedVirtualQueue};
    test::FakeNotificationCenter notifications{log};
    test::FakeNetworkMonitor network{log};
    platform::Platform platform{application, queue,         system,         processes,      http,
                                files,       defaults,      folderWatching, folderContents, artisan,
                                printSystem, notifications, network};
    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(LocalServerTest, DemoServerAnswersOnTheReservedPortAndIsShown) {
    launch();
    auto& webView = *application.webView;
    // The address comes after a real server start, so the wait is generous; it ends as soon as the
    // page is loaded.
    ASSERT_TRUE(runUntil([&] { return !webView.urlLoads.empty(); }, 20));
    EXPECT_NE(shownPort(), 0) << webView.urlLoads.front().first;
    EXPECT_TRUE(application.alerts.empty());

    app().applicationWillTerminate();
    // Stopping goes on in the loop after the call returns. The child handles are counted once the
    // application is no longer held open.
    EXPECT_TRUE(runUntil([&] { return application.holds == 0; }, 10));
    EXPECT_EQ(processes.liveHandles, 0);
    EXPECT_TRUE(application.alerts.empty());
}

TEST_F(LocalServerTest, ChildThatExitsAtOnceIsReportedWithTheLogTail) {
    // Prints fifteen numbered lines to standard output and one to standard error, then exits with
    // a failure code before it has served anything.
    useProject(
        "import sys\n"
        "for n in range(1, 16):\n"
        "    print('line', n)\n"
        "print('boom', file=sys.stderr)\n"
        "sys.exit(3)\n");
    launch();
    ASSERT_TRUE(runUntil([&] { return !application.alerts.empty(); }, 20));
    const auto& alert = application.alerts.front();
    EXPECT_EQ(alert.messageText, "The Hearthmill server stopped.");
    std::string expected;
    // The report holds the last twelve lines: 5 to 15 are eleven, and boom is the twelfth. Python
    // normally holds back output that goes to no terminal, so boom coming last also shows that the
    // lines were written through as they were printed.
    for (int n = 5; n <= 15; ++n) {
        expected += "line " + std::to_string(n) + "\n";
    }
    expected += "boom";
    EXPECT_EQ(alert.informativeText, expected);
    EXPECT_EQ(application.terminateCount, 1);
    EXPECT_EQ(processes.liveHandles, 0);
}

TEST_F(LocalServerTest, MissingModuleIsNamedWithTheCommandThatInstallsIt) {
    // The import names a part inside a package. The message must name the package before the dot,
    // since that is what gets installed.
    useProject("import hearthmill_absent_module.part\n");
    launch();
    ASSERT_TRUE(runUntil([&] { return !application.alerts.empty(); }, 20));
    std::string folder = (root / "project").string();
    // Compares just the beginning, because the output of the failed import follows the advice.
    EXPECT_TRUE(application.alerts.front().informativeText.starts_with(
        "The web application needs the Python package “hearthmill_absent_module”. Install it "
        "into the code folder's environment:\n  python3 -m venv " +
        folder + "/.venv && " + folder +
        "/.venv/bin/pip install hearthmill_absent_module\nthen open Hearthmill again.\n\n"))
        << application.alerts.front().informativeText;
}

TEST_F(LocalServerTest, ReportOfAChildWithAHugeLogShowsItsLastLines) {
    // Megabytes of output: only the end of the file is read for the report.
    useProject(
        "import sys\n"
        "for n in range(1, 200001):\n"
        "    print('line', n)\n"
        "sys.exit(1)\n");
    launch();
    ASSERT_TRUE(runUntil([&] { return !application.alerts.empty(); }, 30));
    std::string expected;
    // Again twelve lines, 199989 to 200000, joined by newlines with none at the end.
    for (int n = 199989; n <= 200000; ++n) {
        expected += (expected.empty() ? "" : "\n") + ("line " + std::to_string(n));
    }
    EXPECT_EQ(application.alerts.front().informativeText, expected);
}

TEST_F(LocalServerTest, ChildIgnoringTerminationIsKilledAfterTheBoundedWaitAndNeverReported) {
    fs::path pidFile = root / "child.pid";
    // The signal is ignored before the process id is written, so once the file has content, a
    // polite termination can no longer end this child.
    useProject(
        "import os, signal, sys, time\n"
        "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n"
        "open(sys.argv[0] + '.pid', 'w').write(str(os.getpid()))\n"
        "time.sleep(60)\n");
    launch();
    fs::path written = root / "project" / "emberly" / "cli.py.pid";
    // A file that exists may still be empty for a moment, and converting an empty string to a
    // number below would throw.
    ASSERT_TRUE(runUntil([&] { return fs::exists(written) && fs::file_size(written) > 0; }, 20));
    pid_t child = std::stoi(readText(written));

    // Switching to a remote server stops this one; the remote page comes once it is gone.
    const std::string remote = "http://127.0.0.9:8765/";
    // Searches all loads, because the local server's page may or may not have been loaded before
    // the switch.
    auto remoteShown = [&] {
        for (const auto& load : application.webView->urlLoads) {
            if (load.first == remote) {
                return true;
            }
        }
        return false;
    };
    // The answer is laid ready before the command that opens the dialog: the first button, with
    // the remote address typed in.
    application.answerAlerts({{.button = 0, .fieldText = remote}});
    application.choose("connectToServer");
    // The wait runs on the loop, not inside the stop, and no mode command is taken meanwhile.
    EXPECT_FALSE(remoteShown());
    // Checked directly after the command, without turning the loop: the child still runs, so the
    // command returned without waiting for its end.
    EXPECT_FALSE(hasEnded(child));
    std::size_t dialogs = application.alerts.size();
    application.choose("connectToServer");
    EXPECT_EQ(application.alerts.size(), dialogs) << "no dialog while the switch is under way";
    ASSERT_TRUE(runUntil(remoteShown, 10));
    EXPECT_EQ(processes.liveHandles, 0);
    application.choose("connectToServer");
    EXPECT_EQ(application.alerts.size(), dialogs + 1) << "mode commands are taken again";
    // Reaped: the exit notice is on its way through the loop, queued before the mark below.
    std::string proc = "/proc/" + std::to_string(child);
    // A zombie keeps its entry under /proc, so the entry vanishes only when the child has been
    // reaped. That is stricter than hasEnded, which accepts a zombie.
    EXPECT_TRUE(runUntil([&] { return !fs::exists(proc); }, 5));
    bool marked = false;
    queue.async([&] { marked = true; });
    EXPECT_TRUE(runUntil([&] { return marked; }, 5));
    for (const auto& alert : application.alerts) {
        EXPECT_NE(alert.messageText, "The Hearthmill server stopped.") << "an end it asked for";
    }
}

TEST_F(LocalServerTest, ServerForkedOffByAChildThatExitsIsEndedWithTheReport) {
    // The first process forks the lasting one, waits for its pid file and then exits. The file is
    // written under another name and renamed, so it appears with its content complete. The forked
    // process ignores SIGTERM and would otherwise sleep on for a minute.
    useProject(
        "import os, signal, sys, time\n"
        "pid_file = sys.argv[0] + '.pid'\n"
        "if os.fork() == 0:\n"
        "    signal.signal(signal.SIGTERM, signal.SIG_IGN)\n"
        "    open(pid_file + '.partial', 'w').write(str(os.getpid()))\n"
        "    os.rename(pid_file + '.partial', pid_file)\n"
        "    time.sleep(60)\n"
        "    sys.exit(0)\n"
        "while not os.path.exists(pid_file):\n"
        "    time.sleep(0.01)\n"
        "print('serving in the background')\n");
    fs::path written = root / "project" / "emberly" / "cli.py.pid";
    launch();
    ASSERT_TRUE(runUntil([&] { return !application.alerts.empty(); }, 20));
    EXPECT_EQ(application.alerts.front().messageText, "The Hearthmill server stopped.");
    EXPECT_EQ(application.alerts.front().informativeText, "serving in the background");
    // Needs no wait: the first process leaves only after it has seen this file, and the report
    // comes after its exit.
    ASSERT_TRUE(fs::exists(written));
    pid_t orphan = std::stoi(readText(written));
    // Asks for the end of running, not for the entry to vanish: the orphan has passed to another
    // parent, and when that one reaps it is not up to this test.
    bool ended = runUntil([&] { return hasEnded(orphan); }, 5);
    if (!ended) {
        // Keeps a failed run from leaving the forked process behind for the rest of its sleep.
        kill(orphan, SIGKILL);
    }
    EXPECT_TRUE(ended);
}

TEST_F(LocalServerTest, OldLogIsEmptiedBeforeTheNewChildWrites) {
    useProject(
        "import time\n"
        "print('fresh start', flush=True)\n"
        "time.sleep(60)\n");
    fs::path logFile = root / "state" / "Logs" / "Emberly.log";
    fs::create_directories(logFile.parent_path());
    // Ten mebibytes of old text. If the new child merely wrote over its start or added to its end,
    // most of it would still be there.
    std::ofstream(logFile) << std::string(10 * 1024 * 1024, 'x');
    launch();
    ASSERT_TRUE(
        runUntil([&] { return readText(logFile).find("fresh start") != std::string::npos; }, 20));
    // Equality, not a search: the new line must be all that the log holds while the child is still
    // running.
    EXPECT_EQ(readText(logFile), "fresh start\n");
}

}  // namespace
}  // namespace hearthmill
