/*
 * Drives the application on fake platform services up to its fatal alert and checks what the alert
 * offers and what stands behind it. The child is ended or a folder made unusable, the queue is
 * run, and the alert recorded by the fake is inspected. The alert's side button opens the log of
 * the current start and, if that fails, passes a message and the file's path to the note callback
 * it was given. Behind the alert the start page is swapped for one that stands still, while a
 * server page already shown is left alone.
 */
#include "app/BundleInfo.h"
#include "app/StartPage.h"
#include "app/Texts.h"
#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

class FatalAlertTest : public ShellTest {};

// For presses where only the opened address matters: the button needs some callback to report a
// failed opening to.
void ignoreNote(const std::string&, const std::string&) {}

TEST_F(FatalAlertTest, OpenLogShowsTheLogAndLeavesTheAlertUntilQuit) {
    struct Case {
        const char* language;
        const char* title;
        const char* quit;
        const char* openLog;
    };
    for (const Case& c : {Case{"en_US", "The Hearthmill server stopped.", "Quit", "Open Log"},
                          Case{"zh_CN", "炉边豆舍服务停止了。", "退出", "打开日志"}}) {
        SCOPED_TRACE(c.language);
        settleLanguageAndNames({c.language}, BundleInfo());
        // Each language gets its own platform, so alerts, opened addresses and the terminate count
        // start from nothing; the exact counts below depend on that.
        FakePlatform platform;
        platform.provideProjectCode(projectFolder);
        auto shell = platform.makeDelegate();
        // The log of this start exists once the server was launched.
        shell->applicationDidFinishLaunching();
        platform.queue.runReady();
        ASSERT_EQ(platform.processes.children.size(), 1u);
        // Set only once the child exists, because a start empties the log before the server writes
        // to it. The alert shows these lines without the final line feed.
        platform.files.files[logFile] = "Traceback (most recent call last):\n  boom\n";
        // Tells a callback that never ran (-1) from one that saw no terminate call (0).
        int terminatedWhileShown = -1;
        // Runs while the alert is up, the only time to see that pressing the button does not end
        // the application. A failing ASSERT in here leaves just the lambda, and
        // terminatedWhileShown then stays -1, which fails the check further down.
        platform.application.whileAlertShown = [&](const platform::AlertOptions& alert) {
            ASSERT_TRUE(alert.sideButton);
            alert.sideButton->perform(ignoreNote);
            alert.sideButton->perform(ignoreNote);
            terminatedWhileShown = platform.application.terminateCount;
        };
        platform.processes.lastChild().end();
        // Ending the child only makes its notice due; the report comes when the queue runs.
        platform.queue.advance(1);

        ASSERT_EQ(platform.application.alerts.size(), 1u);
        const auto& alert = platform.application.alerts[0];
        EXPECT_EQ(alert.messageText, c.title);
        EXPECT_EQ(alert.informativeText, "Traceback (most recent call last):\n  boom");
        EXPECT_EQ(alert.buttons, (std::vector<std::string>{c.quit}));
        EXPECT_TRUE(alert.detailIsLog);
        EXPECT_EQ(alert.sideButton->title, c.openLog);
        // Each press opens the log file, and only it; the application ends after the answer.
        EXPECT_EQ(platform.system.openedURLs,
                  (std::vector<std::string>(2, "file://" + std::string(logFile))));
        EXPECT_EQ(terminatedWhileShown, 0);
        EXPECT_EQ(platform.application.terminateCount, 1);
    }
}

TEST_F(FatalAlertTest, LogAddressEscapesItsPath) {
    // A bare # would start the fragment of a URL and cut the path short, so it must become %23 and
    // the space %20, while the slashes stay as they are.
    fake.system.env["XDG_STATE_HOME"] = "/home/tester/my state#1";
    launchLocal();
    child().end();
    fake.queue.advance(1);
    ASSERT_EQ(fake.application.alerts.size(), 1u);
    fake.application.alerts[0].sideButton->perform(ignoreNote);
    EXPECT_EQ(fake.system.openedURLs,
              (std::vector<std::string>{"file:///home/tester/my%20state%231/Logs/Emberly.log"}));
}

TEST_F(FatalAlertTest, ALogTheDesktopCannotOpenIsNamedInTheAlert) {
    struct Case {
        const char* language;
        const char* message;
    };
    for (const Case& c : {Case{"en_US", "The log could not be opened. It is in this file:"},
                          Case{"zh_CN", "无法打开日志。日志文件位于："}}) {
        SCOPED_TRACE(c.language);
        settleLanguageAndNames({c.language}, BundleInfo());
        FakePlatform platform;
        platform.provideProjectCode(projectFolder);
        auto shell = platform.makeDelegate();
        shell->applicationDidFinishLaunching();
        platform.queue.runReady();
        std::vector<std::pair<std::string, std::string>> notes;
        // The path comes as a second argument, apart from the message, so that the alert can offer
        // it as selectable text.
        platform::AlertNote note = [&notes](const std::string& message,
                                            const std::string& selectable) {
            notes.emplace_back(message, selectable);
        };
        platform.application.whileAlertShown = [&](const platform::AlertOptions& alert) {
            ASSERT_TRUE(alert.sideButton);
            // Opened: nothing to say.
            alert.sideButton->perform(note);
            // An opening has no result until its callback in openAnswers is called, so the test
            // decides each outcome itself: index 0 belongs to the first press, index 1 to the
            // second.
            ASSERT_EQ(platform.system.openAnswers.size(), 1u);
            platform.system.openAnswers[0](true);
            EXPECT_TRUE(notes.empty());
            // No handler the desktop can start: the alert says so and names the file.
            alert.sideButton->perform(note);
            ASSERT_EQ(platform.system.openAnswers.size(), 2u);
            platform.system.openAnswers[1](false);
        };
        platform.processes.lastChild().end();
        platform.queue.advance(1);
        // Two presses but one note: only the opening answered with false leaves one.
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].first, c.message);
        EXPECT_EQ(notes[0].second, logFile);
    }
}

TEST_F(FatalAlertTest, NoLogOfThisStartMeansNoOpenLog) {
    // The folder check fails before any server, and so any log of this start, exists.
    fake.files.files[logFile] = "an earlier run's lines";
    fake.files.unusableFolders.insert("/home/tester/.cache");
    provideProjectCode();
    launch();
    fake.queue.runReady();
    EXPECT_EQ(alertTitles(),
              std::vector<std::string>{"Hearthmill cannot use one of your folders."});
    ASSERT_EQ(fake.application.alerts.size(), 1u);
    // The log file does exist, with an earlier run's lines. The button is absent because this
    // start never reached the server, so the file's presence alone must not decide it.
    EXPECT_FALSE(fake.application.alerts[0].sideButton);
}

// Behind the fatal alert nothing is on its way: the start page keeps its text but stops spinning.
TEST_F(FatalAlertTest, StartPageStandsStillBehindTheAlert) {
    launchLocal();
    child().end();
    fake.queue.advance(1);
    ASSERT_EQ(fake.application.alerts.size(), 1u);
    // The list is compared in full, which also shows that the still page is loaded once and only
    // after the spinning one.
    EXPECT_EQ(webView().htmlLoads, (std::vector<std::string>{startPage(), stillStartPage()}));
    EXPECT_NE(stillStartPage().find("<div>Starting Hearthmill…</div>"), std::string::npos);
    EXPECT_EQ(stillStartPage().find("spinner\""), std::string::npos);
}

TEST_F(FatalAlertTest, ServerPageShownStaysBehindTheAlert) {
    // With 200 as the answer to each request the server counts as ready, so its address is loaded
    // in place of the start page.
    fake.http.responder = [](const platform::HttpRequest&) { return FakeHttpAnswer::status(200); };
    launchLocal();
    fake.queue.advance(1);
    ASSERT_EQ(webView().urlLoads.size(), 1u);
    // Reports that the server's page has taken over the web view. Ending the child after this must
    // add no HTML load, or the page the user was looking at would be lost behind the alert.
    app().didCommitNavigation(webView());
    child().end();
    fake.queue.advance(1);
    ASSERT_EQ(fake.application.alerts.size(), 1u);
    EXPECT_EQ(webView().htmlLoads, (std::vector<std::string>{startPage()}));
}

}  // namespace
}  // namespace hearthmill::test
