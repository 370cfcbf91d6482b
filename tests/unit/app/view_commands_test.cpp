#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

class ReloadTest : public ShellTest {};

TEST_F(ReloadTest, OnTheShellsOwnPagesReloadAsksTheServerAgain) {
    launchRemote("http://roaster.local:8765/");
    // The message page after a failed load.
    webView().loadHTMLString("<body>The server could not be reached.</body>");
    app().reload();
    EXPECT_EQ(webView().reloadCount, 0) << "reloading generated markup gives an empty page";
    ASSERT_EQ(webView().urlLoads.size(), 2u);
    EXPECT_EQ(webView().urlLoads.back().first, "http://roaster.local:8765/");

    app().reload();
    EXPECT_EQ(webView().reloadCount, 1) << "a server page reloads as it is";
}

TEST_F(ReloadTest, StartPageOfALocalServerNotYetRunningStays) {
    launchLocal();
    child().running = false;
    app().reload();
    EXPECT_EQ(webView().reloadCount, 0);
    EXPECT_TRUE(webView().urlLoads.empty());
}

}  // namespace
}  // namespace hearthmill::test
