/*
 * Runs the shell's delegate against fake platform objects, from launch to termination. The fakes
 * write to one shared log, so a test can compare the order of steps across the menu, web view,
 * processes and signals. Time moves only when a test drives the fake queue, which lets it look at
 * the state between a request and its delayed effect. Local mode starts a server child, and remote
 * mode loads a stored address instead; termination and activation behave differently in the two.
 */
#include <csignal>

#include "app/GeneratedPage.h"
#include "app/StartPage.h"
#include "app/Texts.h"
#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

using Texts = std::vector<std::string>;

class LifecycleTest : public ShellTest {
  protected:
    // Filters the shared log by prefix and leaves the other entries out, so unrelated logging
    // doesn't break the order checks. A new kind of launch step goes unnoticed until its prefix is
    // added here.
    std::vector<std::string> launchSteps() const {
        return fake.log.startingWith({"menu.", "application.create", "webView.", "window.title",
                                      "signal", "process.", "http"});
    }
};

TEST_F(LifecycleTest, LaunchingLocallyBuildsEverythingInOrderThenStartsTheServer) {
    launchLocal();
    // The launching is over before the interpreter check answers: nothing waits for it.
    EXPECT_EQ(
        launchSteps(),
        (Texts{"menu.install", "application.createWebView", "webView.loadHTML",
               "application.createWindow", "signal 15", "signal 2",
               "process.run /usr/bin/python3 --version", "menu.useThisMac.checked=1",
               "menu.connectToServer.checked=0", "menu.connectToServer.title=Connect to Server…",
               "process.ran /usr/bin/python3", "process.launch /usr/bin/python3",
               "http HEAD http://127.0.0.1:8123/"}));
    // One source for SIGTERM (15) and one for SIGINT (2); they must still be alive after launch to
    // catch a later signal.
    EXPECT_EQ(fake.system.liveSignalSources, 2);
    EXPECT_EQ(fake.log.startingWith({"watch"}), Texts{}) << "no folder watched in local mode";
}

TEST_F(LifecycleTest, LaunchingWithAStoredAddressShowsItInsteadOfStartingTheServer) {
    launchRemote("http://roaster.local:8765/");
    EXPECT_EQ(launchSteps(),
              (Texts{"menu.install", "application.createWebView", "webView.loadHTML",
                     "application.createWindow", "signal 15", "signal 2",
                     "window.title 炉边豆舍 Hearthmill — roaster.local",
                     "webView.load http://roaster.local:8765/", "menu.useThisMac.checked=0",
                     "menu.connectToServer.checked=1",
                     "menu.connectToServer.title=Connect to Server… (roaster.local)"}));
    // No process may run at all in remote mode, not even the Python version check.
    EXPECT_TRUE(fake.processes.runs.empty());
}

TEST_F(LifecycleTest, WebViewGetsTheHandlersThePageScriptAndTheStartPage) {
    launchLocal();
    const auto& view = webView();
    EXPECT_EQ(view.configuration.scriptMessageHandlerNames, (Texts{"print", "notify"}));
    EXPECT_EQ(view.configuration.preferredLanguages, (Texts{"en-US"}));
    // The script replaces window.print, so a page's own print call posts a message to the "print"
    // handler registered above. The text is compared whole because the receiving side depends on
    // its field names.
    EXPECT_EQ(view.configuration.userScripts,
              (Texts{"window.print = function () { window.webkit.messageHandlers.print.postMessage("
                     "{paper: document.documentElement.dataset.paper || '', url: location.href, "
                     "one: true, png: window.labelPng ? window.labelPng() : ''}); };"}));
    EXPECT_EQ(view.delegates.navigation, delegate.get());
    EXPECT_EQ(view.delegates.ui, delegate.get());
    EXPECT_TRUE(view.backForwardGestures);
    EXPECT_EQ(view.htmlLoads, (Texts{generatedPageHead("Starting Hearthmill…") +
                                     "<body><div>Starting Hearthmill…<div class=\"spinner\" "
                                     "role=\"progressbar\"></div></div></body>"}));
}

TEST_F(LifecycleTest, StartPageAndPagesLanguageInChinese) {
    // The language must be settled before launch, since the start page and the web view's
    // configuration are made during it.
    settleTexts({"zh-Hans-CN"});
    launchLocal();
    EXPECT_EQ(webView().configuration.preferredLanguages, (Texts{"zh-CN"}));
    EXPECT_EQ(startPage(), generatedPageHead("正在启动炉边豆舍…") +
                               "<body><div>正在启动炉边豆舍…<div class=\"spinner\" "
                               "role=\"progressbar\"></div></div></body>");
}

TEST_F(LifecycleTest, WindowHoldsTheWebViewCentredShownAndActivated) {
    launchLocal();
    const auto& spec = window().spec;
    EXPECT_EQ(spec.contentWidth, 1280);
    EXPECT_EQ(spec.contentHeight, 860);
    EXPECT_EQ(spec.minContentWidth, 720);
    EXPECT_EQ(spec.minContentHeight, 480);
    EXPECT_EQ(window().title(), "炉边豆舍 Hearthmill");
    EXPECT_EQ(fake.application.windowContent, &webView());
    EXPECT_EQ(fake.application.windowDelegate, delegate.get());
    // With no stored frame the window is centred once and no frame is set.
    EXPECT_EQ(window().centerCount, 1);
    EXPECT_TRUE(window().setFrames.empty());
    EXPECT_EQ(window().shownCount, 1);
    EXPECT_EQ(fake.application.activateCount, 1);
}

TEST_F(LifecycleTest, TerminationHoldsTheApplicationUntilTheServerIsGone) {
    launchLocal();
    EXPECT_TRUE(app().applicationShouldTerminateAfterLastWindowClosed());
    // Launch entries are dropped so that the log below holds the termination steps alone.
    fake.log.clear();

    // This returns while the child still runs. The hold keeps the application alive until the
    // queue has delivered the child's exit.
    app().applicationWillTerminate();

    EXPECT_EQ(fake.application.holds, 1);
    // The shell is ending: a page's question is answered at once, unasked.
    std::optional<bool> confirmed;
    // The callback must run inside this call: the check below comes before the queue is run. A
    // question left open would keep a page waiting during shutdown.
    app().runJavaScriptConfirmPanel(webView(), "Leave?", [&](bool ok) { confirmed = ok; });
    EXPECT_EQ(confirmed, false);
    EXPECT_TRUE(fake.application.alerts.empty());
    // Running the queue lets the child exit, and the release must come after that exit, or the
    // application could end with its server still running.
    fake.queue.runUntilIdle();
    EXPECT_EQ(fake.log.startingWith({"application.", "child."}),
              (Texts{"application.hold", "child.terminate", "child.exit", "application.release"}));
    EXPECT_EQ(fake.application.holds, 0);
    EXPECT_FALSE(child().handleHeld);
    EXPECT_TRUE(fake.application.alerts.empty());
}

TEST_F(LifecycleTest, TerminationAskedForAgainWhileWaitingStartsNoSecondWait) {
    // A child that ignores the polite request keeps the wait open long enough for a second
    // termination to arrive in the middle of it.
    fake.processes.childrenIgnoreTerminate = true;
    launchLocal();
    app().applicationWillTerminate();
    fake.queue.advance(1);
    app().applicationWillTerminate();
    EXPECT_EQ(fake.application.holds, 1);
    // Running the queue out passes the grace period, after which the child is killed. One
    // terminate and one kill show that the second call added neither another request nor another
    // timer.
    fake.queue.runUntilIdle();
    EXPECT_EQ(child().terminateCount, 1);
    EXPECT_EQ(child().killCount, 1);
    EXPECT_EQ(fake.log.startingWith({"application.hold", "application.release"}),
              (Texts{"application.hold", "application.release"}));
}

TEST_F(LifecycleTest, TerminationWithoutAServerReleasesAtOnce) {
    launchRemote();
    app().applicationWillTerminate();
    // The count is already 0 without running the queue, so hold and release both happened inside
    // the call.
    EXPECT_EQ(fake.application.holds, 0);
    EXPECT_EQ(fake.log.startingWith({"application.hold", "application.release"}),
              (Texts{"application.hold", "application.release"}));
}

TEST_F(LifecycleTest, TerminationSignalsAskTheApplicationToEnd) {
    launchLocal();
    // The handler asks the application to terminate and does not touch the child; the child is
    // stopped later by applicationWillTerminate, which this test never calls.
    fake.system.raise(SIGTERM);
    EXPECT_EQ(fake.application.terminateCount, 1);
    fake.system.raise(SIGINT);
    EXPECT_EQ(fake.application.terminateCount, 2);
    EXPECT_EQ(child().terminateCount, 0) << "the server stops through the termination path";
}

TEST_F(LifecycleTest, BecomingActiveInLocalModeSchedulesNoUpload) {
    launchLocal();
    // Launching may leave timers of its own, so the due times are compared before and after
    // instead of expecting none.
    auto pending = fake.queue.pendingDueTimes();
    app().applicationDidBecomeActive();
    EXPECT_EQ(fake.queue.pendingDueTimes(), pending);
}

TEST_F(LifecycleTest, BecomingActiveInRemoteModeSchedulesOneUploadASecondLater) {
    launchRemote();
    fake.queue.advance(5);
    app().applicationDidBecomeActive();
    app().applicationDidBecomeActive();
    // Activated twice at second 5, the shell has one run due at 5 + 1 = 6; the second activation
    // joins the pending one.
    EXPECT_EQ(fake.queue.pendingDueTimes(), std::vector<double>{6.0});
    fake.queue.advance(1);
    EXPECT_EQ(fake.queue.pendingCount(), 0u);
    // The run is over: the next activation schedules one again.
    app().applicationDidBecomeActive();
    EXPECT_EQ(fake.queue.pendingDueTimes(), std::vector<double>{7.0});
}

}  // namespace
}  // namespace hearthmill::test
