#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

using Texts = std::vector<std::string>;

// The hint for a missing module of the server in the project folder.
std::string moduleHint(const std::string& module,
                       const std::string& folder = "/home/tester/project") {
    return "The web application needs the Python package “" + module +
           "”. Install it into the code folder's environment:\n  python3 -m venv " + folder +
           "/.venv && " + folder + "/.venv/bin/pip install " + module +
           "\nthen open Hearthmill again.";
}

std::string numberedLines(int count, const std::string& between = "\n") {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += "line " + std::to_string(i) + between;
    }
    return text;
}

class ServerExitTest : public ShellTest {};

TEST_F(ServerExitTest, UnaskedExitReportsTheTailWithAHintFromIt) {
    struct Case {
        const char* name;
        std::string log;
        std::string detail;
        platform::ChildExit how = {};
        // Whether this start could empty the log; the log keeps the earlier run's lines if not.
        bool emptied = true;
    };
    const std::string longTail = numberedLines(20).substr(numberedLines(8).size());
    const Case cases[] = {
        {"missing module",
         "Traceback (most recent call last):\nModuleNotFoundError: No module named 'flask'\n",
         moduleHint("flask") +
             "\n\nTraceback (most recent call last):\nModuleNotFoundError: No module named "
             "'flask'"},
        {"the last missing module of the tail",
         "ModuleNotFoundError: No module named 'first'\nModuleNotFoundError: No module named "
         "'emberly_extras.yaml_io'\n",
         moduleHint("emberly_extras.yaml_io") +
             "\n\nModuleNotFoundError: No module named 'first'\nModuleNotFoundError: No "
             "module named 'emberly_extras.yaml_io'"},
        {"missing module only before the last 12 lines",
         "ModuleNotFoundError: No module named 'flask'\n" + numberedLines(20),
         longTail.substr(0, longTail.size() - 1)},
        {"a name that is no Python name gives no command",
         "ModuleNotFoundError: No module named 'x; rm -rf ~'\n",
         "ModuleNotFoundError: No module named 'x; rm -rf ~'"},
        {"exit with nothing logged", "", "The server exited with status 0."},
        {"signal with nothing logged",
         "\n\n",
         "The server was ended by signal 9 (Killed).",
         {.signaled = true, .code = 9}},
        {"status left out when the log tells", "boom\n", "boom", {.code = 3}},
        {"log of an earlier run",
         "ModuleNotFoundError: No module named 'flask' (the run before)\n",
         "The server exited with status 1.",
         {.code = 1},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.provideProjectCode(projectFolder);
        auto state = platform.makeDelegate();
        if (!c.emptied) {
            platform.files.unwritable.insert(state->logPath);
        }
        state->startServer();
        platform.queue.runReady();
        ASSERT_EQ(platform.processes.children.size(), 1u);
        platform.files.files[state->logPath] = c.log;
        bool serverClearedFirst = false;
        platform.application.whileAlertShown = [&](const platform::AlertOptions&) {
            serverClearedFirst = state->server == nullptr;
        };

        platform.processes.lastChild().end(c.how);
        platform.queue.advance(1);

        ASSERT_EQ(platform.application.alerts.size(), 1u);
        const auto& alert = platform.application.alerts[0];
        EXPECT_EQ(alert.messageText, "The Hearthmill server stopped.");
        EXPECT_EQ(alert.informativeText, c.detail);
        EXPECT_EQ(alert.buttons, (Texts{"Quit"}));
        EXPECT_TRUE(serverClearedFirst);
        EXPECT_EQ(platform.application.terminateCount, 1);
    }
}

TEST_F(ServerExitTest, ExitReportInChinese) {
    settleTexts({"zh-Hans-CN"});
    launchLocal();
    fake.files.files[app().logPath] = "ModuleNotFoundError: No module named 'flask'\n";
    child().end();
    fake.queue.advance(1);
    ASSERT_EQ(fake.application.alerts.size(), 1u);
    EXPECT_EQ(fake.application.alerts[0].messageText, "炉边豆舍服务停止了。");
    EXPECT_EQ(fake.application.alerts[0].informativeText,
              "网页应用需要 Python 包“flask”。请把它安装到代码文件夹的环境里：\n  python3 -m venv "
              "/home/tester/project/.venv && /home/tester/project/.venv/bin/pip install flask\n"
              "装好后再打开炉边豆舍。\n\nModuleNotFoundError: No module named 'flask'");
}

TEST_F(ServerExitTest, ModuleHintNamesTheFolderTheServerRanInAsOneShellWord) {
    const std::string folder = "/home/tester/my roasts/it's here";
    provideProjectCode(folder);
    launch();
    answerInterpreterChecks();
    ASSERT_EQ(fake.processes.children.size(), 1u);
    fake.files.files[app().logPath] = "ModuleNotFoundError: No module named 'flask'\n";
    child().end();
    fake.queue.advance(1);
    ASSERT_EQ(fake.application.alerts.size(), 1u);
    EXPECT_EQ(fake.application.alerts[0].informativeText,
              "The web application needs the Python package “flask”. Install it into the code "
              "folder's environment:\n  python3 -m venv '/home/tester/my roasts/it'\\''s "
              "here/.venv' && '/home/tester/my roasts/it'\\''s here/.venv/bin/pip' install flask"
              "\nthen open Hearthmill again.\n\nModuleNotFoundError: No module named 'flask'");
}

TEST_F(ServerExitTest, LogTailIsTheLastTwelveNonEmptyLinesOfTheLogsEnd) {
    struct Case {
        const char* name;
        std::optional<std::string> log;
        std::string tail;
    };
    const std::string lastTwelve = numberedLines(30).substr(numberedLines(18).size());
    const std::string stove = "炉";
    std::string stoves;
    for (int i = 0; i < 30000; ++i) {
        stoves += stove;
    }
    std::string clippedStoves;
    for (int i = 0; i < 500; ++i) {
        clippedStoves += stove;
    }
    const Case cases[] = {
        {"30 lines between blank lines", "\n" + numberedLines(30, "\n\n"),
         lastTwelve.substr(0, lastTwelve.size() - 1)},
        {"fewer than 12 without a final line feed", "a\n\n\nb", "a\nb"},
        {"lines of spaces count as lines", "a\n \nb\n", "a\n \nb"},
        {"only line feeds", "\n\n\n", ""},
        {"invalid UTF-8 replaced byte by byte", "a\n\xff\xfe ok\n", "a\n\uFFFD\uFFFD ok"},
        {"NUL replaced", std::string("a\0b\nc", 5), "a\uFFFDb\nc"},
        {"long line clipped", std::string(2000, 'x') + "\nend", std::string(500, 'x') + "…\nend"},
        {"only the last 64 KB, without the line cut at their start",
         "first line\n" + std::string(64 * 1024, 'z') + "\nend\n", "end"},
        {"one huge line cut inside a character", stoves, clippedStoves + "…"},
        {"missing", std::nullopt, ""},
    };
    launchLocal();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.log) {
            fake.files.files[app().logPath] = *c.log;
        } else {
            fake.files.files.erase(app().logPath);
        }
        EXPECT_EQ(app().logTail(), c.tail);
    }
}

class ServerStopTest : public ShellTest {
  protected:
    // Asks for a stop whose end is logged as "stopped" with the virtual time.
    void stop() {
        app().stopServer([this] {
            fake.log.record("stopped");
            stoppedAt.push_back(fake.queue.now());
        });
    }

    std::vector<double> stoppedAt;
};

TEST_F(ServerStopTest, StopReturnsAtOnceAndGoesOnWhenTheChildHasEnded) {
    launchLocal();
    bool ranDuringTheCall = false;
    fake.queue.asyncAfter(0.05, [&] { ranDuringTheCall = true; });

    stop();

    EXPECT_FALSE(ranDuringTheCall) << "the loop is not run inside the stop";
    EXPECT_EQ(fake.queue.now(), 0);
    EXPECT_TRUE(stoppedAt.empty());
    EXPECT_TRUE(app().switching);
    EXPECT_NE(app().server, nullptr);

    fake.queue.advance(30);
    EXPECT_EQ(stoppedAt, std::vector<double>{0.1});
    EXPECT_EQ(fake.log.startingWith({"child.", "stopped"}),
              (Texts{"child.terminate", "child.exit", "stopped"}));
    EXPECT_EQ(app().server, nullptr);
    EXPECT_FALSE(app().switching);
    EXPECT_EQ(child().exitNoticeCount, 1);
    EXPECT_TRUE(fake.application.alerts.empty());
}

TEST_F(ServerStopTest, ChildIgnoringSigtermIsKilledAfterThreeSecondsAndNeverReported) {
    fake.processes.childrenIgnoreTerminate = true;
    launchLocal();

    stop();
    fake.queue.advance(30);

    EXPECT_EQ(stoppedAt, std::vector<double>{3.0});
    EXPECT_EQ(fake.log.startingWith({"child.", "stopped"}),
              (Texts{"child.terminate", "child.kill", "child.exit", "stopped"}));
    EXPECT_EQ(app().server, nullptr);
    EXPECT_FALSE(app().switching);
    EXPECT_EQ(child().exitNoticeCount, 1);
    EXPECT_TRUE(fake.application.alerts.empty());
    EXPECT_EQ(fake.application.terminateCount, 0);
}

TEST_F(ServerStopTest, StopAskedForDuringAStopWaitsForTheSameEnd) {
    fake.processes.childrenIgnoreTerminate = true;
    launchLocal();
    stop();
    fake.queue.advance(1);
    stop();
    fake.queue.advance(30);
    EXPECT_EQ(stoppedAt, (std::vector<double>{3.0, 3.0}));
    EXPECT_EQ(child().terminateCount, 1);
    EXPECT_EQ(child().killCount, 1);
}

TEST_F(ServerStopTest, StopOfAnEndedChildWhoseReportIsPendingGoesOnAtOnce) {
    launchLocal();
    child().end();
    bool switchingDuringReport = true;
    fake.application.whileAlertShown = [&](const platform::AlertOptions&) {
        switchingDuringReport = app().switching;
    };

    stop();

    EXPECT_EQ(stoppedAt, std::vector<double>{0});
    EXPECT_EQ(child().terminateCount, 0);
    EXPECT_NE(app().server, nullptr);
    fake.queue.advance(1);
    EXPECT_EQ(alertTitles(), (Texts{"The Hearthmill server stopped."}));
    EXPECT_FALSE(switchingDuringReport);
    EXPECT_EQ(app().server, nullptr);
}

TEST_F(ServerStopTest, StopWithoutAServerGoesOnAtOnce) {
    stop();
    EXPECT_EQ(stoppedAt, std::vector<double>{0});
    EXPECT_FALSE(app().switching);
}

}  // namespace
}  // namespace hearthmill::test
