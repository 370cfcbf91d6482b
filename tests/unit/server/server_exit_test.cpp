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
        {"exit with nothing logged", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.provideProjectCode(projectFolder);
        auto state = platform.makeDelegate();
        state->startServer();
        ASSERT_EQ(platform.processes.children.size(), 1u);
        platform.files.files[state->logURL] = c.log;
        bool serverClearedFirst = false;
        platform.application.whileAlertShown = [&](const platform::AlertSpec&) {
            serverClearedFirst = state->server == nullptr;
        };

        platform.processes.lastChild().end();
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

TEST_F(ServerExitTest, LogTailIsTheLastTwelveNonEmptyLines) {
    struct Case {
        const char* name;
        std::optional<std::string> log;
        std::string tail;
    };
    const std::string lastTwelve = numberedLines(30).substr(numberedLines(18).size());
    const Case cases[] = {
        {"30 lines between blank lines", "\n" + numberedLines(30, "\n\n"),
         lastTwelve.substr(0, lastTwelve.size() - 1)},
        {"fewer than 12 without a final line feed", "a\n\n\nb", "a\nb"},
        {"lines of spaces count as lines", "a\n \nb\n", "a\n \nb"},
        {"only line feeds", "\n\n\n", ""},
        {"not UTF-8", "Xcode license\n\xff\xfe\n", ""},
        {"missing", std::nullopt, ""},
    };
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
    EXPECT_FALSE(child().running);
    EXPECT_EQ(app().server, nullptr);
    EXPECT_FALSE(app().switching);
    fake.queue.advance(30);
    EXPECT_EQ(child().exitNoticeCount, 1);
    EXPECT_TRUE(fake.application.alerts.empty());
}

TEST_F(ServerExitTest, StopOfAChildIgnoringSigtermGivesUpAfterThreeSecondsAndNeverReportsIt) {
    fake.processes.childrenIgnoreTerminate = true;
    launchLocal();
    double started = fake.queue.now();

    app().stopServer();

    EXPECT_NEAR(fake.queue.now() - started, 3.0, 0.051);
    EXPECT_EQ(child().terminateCount, 1);
    EXPECT_TRUE(child().running);
    EXPECT_EQ(app().server, nullptr);
    EXPECT_FALSE(app().switching);

    child().endAfter(5);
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
