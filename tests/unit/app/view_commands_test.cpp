/*
 * Runs menu commands while the web view shows something other than a server page, or does not
 * exist at all. Reload asks for the server's address again when generated markup is showing,
 * reloads in place on a server page, and leaves the start page alone while the local server is
 * down. After a launch that stopped at the folder check, the menu actions must have no effect.
 */
#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

class ReloadTest : public ShellTest {};

TEST_F(ReloadTest, OnTheShellsOwnPagesReloadAsksTheServerAgain) {
    launchRemote("http://roaster.local:8765/");
    // The message page after a failed load.
    webView().loadHTMLString("<body>The server could not be reached.</body>");
    fake.application.choose("reload");
    EXPECT_EQ(webView().reloadCount, 0) << "reloading generated markup gives an empty page";
    // One load comes from the launch, the other from the command.
    ASSERT_EQ(webView().urlLoads.size(), 2u);
    EXPECT_EQ(webView().urlLoads.back().first, "http://roaster.local:8765/");

    fake.application.choose("reload");
    EXPECT_EQ(webView().reloadCount, 1) << "a server page reloads as it is";
}

TEST_F(ReloadTest, StartPageOfALocalServerNotYetRunningStays) {
    launchLocal();
    child().running = false;
    fake.application.choose("reload");
    EXPECT_EQ(webView().reloadCount, 0);
    EXPECT_TRUE(webView().urlLoads.empty());
}

class CommandsBeforeTheWindowTest : public ShellTest {};

TEST_F(CommandsBeforeTheWindowTest, EveryCommandDoesNothingWhenTheStartFailedBeforeTheWebView) {
    // The menus' actions exist from the start of launching, the web view only after the folder
    // check.
    fake.files.unusableFolders.insert("/home/tester/.config");
    provideProjectCode();
    launch();
    ASSERT_EQ(fake.application.webView, nullptr);
    ASSERT_EQ(fake.application.alerts.size(), 1u);
    // The failed launch logged its own alert; only what the commands add may count below.
    fake.log.clear();

    for (const auto& menu : fake.application.menus) {
        for (const auto& item : menu.items) {
            if (item.perform) {
                SCOPED_TRACE(item.actionName);
                item.perform();
            }
        }
    }
    // Work the actions queued must run before the log is read, or a delayed effect would go
    // unnoticed.
    fake.queue.runUntilIdle();

    EXPECT_EQ(fake.log.startingWith({"alert", "defaults.", "process.", "window.", "menu."}),
              std::vector<std::string>{});
    EXPECT_EQ(fake.application.alerts.size(), 1u);
}

}  // namespace
}  // namespace hearthmill::test
