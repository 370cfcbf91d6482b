/*
 * Launches the shell with one folder it depends on made unusable and checks how that launch ends.
 * Each case blocks a folder below the home folder, or supplies a runtime folder path that is too
 * long, and expects a single alert naming the matching XDG variable, then termination without a
 * web view or a child process. The second test is the counterpart: with usable folders the launch
 * raises no alert.
 */
#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

class UserFolderCheckTest : public ShellTest {};

TEST_F(UserFolderCheckTest, AFolderTheWebViewNeedsThatCannotBeUsedEndsInTheFatalAlertFirst) {
    struct Case {
        const char* name;
        const char* unusable;
        const char* runtime;
        const char* named;
    };
    const Case cases[] = {
        {"config home is a file", "/home/tester/.config", "/run/user/1000", "XDG_CONFIG_HOME"},
        {"data home", "/home/tester/.local/share", "/run/user/1000", "XDG_DATA_HOME"},
        {"cache home", "/home/tester/.cache", "/run/user/1000", "XDG_CACHE_HOME"},
        {"state home", "/home/tester/.local/state", "/run/user/1000", "XDG_STATE_HOME"},
        // The sandbox's socket paths would not fit.
        {"long runtime folder", "",
         "/tmp/a-runtime-folder-whose-path-is-far-too-long-for-the-sandbox-sockets-0123456789",
         "XDG_RUNTIME_DIR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own platform, so alerts and log entries of one launch cannot satisfy
        // the checks of the next.
        FakePlatform platform;
        platform.files.unusableFolders.insert(c.unusable);
        platform.system.env["XDG_RUNTIME_DIR"] = c.runtime;
        platform.provideProjectCode(projectFolder);
        auto state = platform.makeDelegate();
        state->applicationDidFinishLaunching();

        // Fatal on failure, because the checks below read alerts[0].
        ASSERT_EQ(platform.application.alerts.size(), 1u);
        EXPECT_EQ(platform.application.alerts[0].messageText,
                  "Hearthmill cannot use one of your folders.");
        EXPECT_NE(platform.application.alerts[0].informativeText.find(c.named), std::string::npos);
        EXPECT_EQ(platform.application.webView, nullptr) << "no web view, so no sandbox";
        EXPECT_TRUE(platform.processes.children.empty());
        EXPECT_TRUE(platform.log.contains("application.terminate"));
    }
}

TEST_F(UserFolderCheckTest, UsableFoldersLetTheLaunchGoOn) {
    fake.system.env["XDG_RUNTIME_DIR"] = "/run/user/1000";
    launchLocal();
    EXPECT_TRUE(fake.application.alerts.empty());
}

}  // namespace
}  // namespace hearthmill::test
