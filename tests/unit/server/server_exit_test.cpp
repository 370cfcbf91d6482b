#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

using Texts = std::vector<std::string>;

const std::string agreementHint =
    "Python is blocked until Xcode's license is accepted (an Xcode update asks again). In "
    "Terminal run:\n  sudo xcodebuild -license accept\nenter your Mac password, then open "
    "Hearthmill again. Or open Xcode once and click Agree.";
const std::string toolsHint =
    "Python needs Apple's command line tools. In Terminal run:\n  xcode-select --install\nthen "
    "open Hearthmill again.";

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
        {"agreement marker wins over the tools marker",
         "Xcode license not accepted\nxcode-select: error\n",
         agreementHint + "\n\nXcode license not accepted\nxcode-select: error"},
        {"line starting with the tools marker", "xcode-select: note: install the tools\n",
         toolsHint + "\n\nxcode-select: note: install the tools"},
        {"no developer tools marker", "error: No developer tools were found",
         toolsHint + "\n\nerror: No developer tools were found"},
        {"marker only before the last 12 lines",
         "You have not agreed to the Xcode license\n" + numberedLines(20),
         longTail.substr(0, longTail.size() - 1)},
        {"marker in capitals", "XCODE LICENSE\n", "XCODE LICENSE"},
        {"exit with nothing logged", "", "The server exited with status 0."},
        {"signal with nothing logged",
         "\n\n",
         "The server was ended by signal 9 (Killed).",
         {.signaled = true, .code = 9}},
        {"status left out when the log tells", "boom\n", "boom", {.code = 3}},
        {"log of an earlier run",
         "Xcode license (the run before)\n",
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
            platform.files.unwritable.insert(state->logURL);
        }
        state->startServer();
        ASSERT_EQ(platform.processes.children.size(), 1u);
        platform.files.files[state->logURL] = c.log;
        bool serverClearedFirst = false;
        platform.application.whileAlertShown = [&](const platform::AlertSpec&) {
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
    fake.files.files[app().logURL] = "xcode-select: error\n";
    child().end();
    fake.queue.advance(1);
    ASSERT_EQ(fake.application.alerts.size(), 1u);
    EXPECT_EQ(fake.application.alerts[0].messageText, "炉边豆舍服务停止了。");
    EXPECT_EQ(fake.application.alerts[0].informativeText,
              "Python 需要苹果的命令行工具。在终端运行：\n  xcode-select --install\n装好后再打开"
              "炉边豆舍。\n\nxcode-select: error");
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
        {"invalid UTF-8 replaced byte by byte", "Xcode license\n\xff\xfe ok\n",
         "Xcode license\n\uFFFD\uFFFD ok"},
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
            fake.files.files[app().logURL] = *c.log;
        } else {
            fake.files.files.erase(app().logURL);
        }
        EXPECT_EQ(app().logTail(), c.tail);
    }
}

TEST_F(ServerExitTest, StopOfAChildThatEndsQuicklyReturnsShortlyAfterWithoutReport) {
    launchLocal();
    bool switchingDuringWait = false;
    fake.queue.asyncAfter(0.05, [&] { switchingDuringWait = app().switching; });
    double started = fake.queue.now();

    app().stopServer();

    EXPECT_TRUE(switchingDuringWait);
    EXPECT_LT(fake.queue.now() - started, 0.2);
    EXPECT_EQ(child().terminateCount, 1);
    EXPECT_EQ(child().killCount, 0);
    EXPECT_FALSE(child().running);
    EXPECT_EQ(app().server, nullptr);
    EXPECT_FALSE(app().switching);
    fake.queue.advance(30);
    EXPECT_EQ(child().exitNoticeCount, 1);
    EXPECT_TRUE(fake.application.alerts.empty());
}

TEST_F(ServerExitTest, StopOfAChildIgnoringSigtermKillsItAfterThreeSecondsAndNeverReportsIt) {
    fake.processes.childrenIgnoreTerminate = true;
    launchLocal();
    double started = fake.queue.now();

    app().stopServer();

    EXPECT_NEAR(fake.queue.now() - started, 3.0, 0.051);
    EXPECT_EQ(fake.log.startingWith({"child."}),
              (Texts{"child.terminate", "child.kill", "child.exit"}));
    EXPECT_FALSE(child().running);
    EXPECT_EQ(app().server, nullptr);
    EXPECT_FALSE(app().switching);

    fake.queue.advance(30);
    EXPECT_EQ(child().exitNoticeCount, 1);
    EXPECT_TRUE(fake.application.alerts.empty());
    EXPECT_EQ(fake.application.terminateCount, 0);
}

TEST_F(ServerExitTest, StopOfAnEndedChildWhoseReportIsPendingReturnsAtOnce) {
    launchLocal();
    child().end();
    double started = fake.queue.now();
    bool switchingDuringReport = true;
    fake.application.whileAlertShown = [&](const platform::AlertSpec&) {
        switchingDuringReport = app().switching;
    };

    app().stopServer();

    EXPECT_EQ(fake.queue.now(), started);
    EXPECT_EQ(child().terminateCount, 0);
    EXPECT_NE(app().server, nullptr);
    fake.queue.advance(1);
    EXPECT_EQ(alertTitles(), (Texts{"The Hearthmill server stopped."}));
    EXPECT_FALSE(switchingDuringReport);
    EXPECT_EQ(app().server, nullptr);
}

TEST_F(ServerExitTest, StopWithoutAServerDoesNothing) {
    app().stopServer();
    EXPECT_EQ(fake.queue.now(), 0);
    EXPECT_FALSE(app().switching);
}

}  // namespace
}  // namespace hearthmill::test
