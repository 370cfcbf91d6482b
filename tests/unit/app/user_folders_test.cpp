/*
 * Checks where the shell keeps its files, first as a pure function and then through a launch. The
 * table feeds environments to UserFolders::fromEnvironment and compares the four resulting paths.
 * The fixture then starts a bundled server on fake files and reads the log file and data folder
 * from the recorded process launch, which shows that the same rules reach the child process.
 */
#include <gtest/gtest.h>

#include "app/UserFolders.h"
#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

TEST(UserFoldersTest, XdgVariablesWhenAbsoluteOtherwiseBelowHome) {
    struct Case {
        const char* name;
        platform::Environment environment;
        UserFolders folders;
    };
    // The folders are listed as state, data, config, cache. A trailing slash on HOME must not
    // double up: "/home/ann/" and "/home/ann" give the same paths. A missing HOME gives the same
    // result as "/".
    const Case cases[] = {
        {"defaults below home",
         {{"HOME", "/home/ann"}},
         {"/home/ann/.local/state", "/home/ann/.local/share", "/home/ann/.config",
          "/home/ann/.cache"}},
        {"absolute variables",
         {{"HOME", "/home/ann"},
          {"XDG_STATE_HOME", "/x/state"},
          {"XDG_DATA_HOME", "/x/data"},
          {"XDG_CONFIG_HOME", "/x/config"},
          {"XDG_CACHE_HOME", "/x/cache"}},
         {"/x/state", "/x/data", "/x/config", "/x/cache"}},
        {"relative and empty values ignored",
         {{"HOME", "/home/ann/"}, {"XDG_STATE_HOME", "state"}, {"XDG_DATA_HOME", ""}},
         {"/home/ann/.local/state", "/home/ann/.local/share", "/home/ann/.config",
          "/home/ann/.cache"}},
        {"home at the root",
         {{"HOME", "/"}},
         {"/.local/state", "/.local/share", "/.config", "/.cache"}},
        {"no home", {}, {"/.local/state", "/.local/share", "/.config", "/.cache"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto folders = UserFolders::fromEnvironment(c.environment);
        EXPECT_EQ(folders.state, c.folders.state);
        EXPECT_EQ(folders.data, c.folders.data);
        EXPECT_EQ(folders.config, c.folders.config);
        EXPECT_EQ(folders.cache, c.folders.cache);
    }
}

// The log and the support folder as the shell uses them: the server's output, and the data
// folder its bundled code is given.
class LocationsTest : public ShellTest {
  protected:
    static constexpr const char* resources = "/opt/hearthmill/Resources";

    // Variables a test wants to change must be in the fake environment before this call, since the
    // child's log file and environment are fixed when it is launched. The interpreter checks have
    // to be answered before the server itself starts as the one remaining child.
    void launchBundledServer() {
        useMainBundle("{}", resources);
        fake.files.addFile(std::string(resources) + "/emberly/cli.py");
        launch();
        answerInterpreterChecks();
        ASSERT_EQ(fake.processes.children.size(), 1u);
    }
    std::optional<std::string> logFile() const { return fake.processes.launches.back().outputFile; }
    std::string dataFolder() const {
        return fake.processes.launches.back().environment.at("EMBERLY_DATA");
    }
};

TEST_F(LocationsTest, LogAndSupportFolderBelowTheUserFoldersAndNotCreated) {
    app();
    // Until a launch, the shell has only worked out its locations: no directory and no file exists
    // yet.
    EXPECT_TRUE(fake.files.createdDirectories.empty());
    EXPECT_TRUE(fake.files.files.empty());
    launchBundledServer();
    EXPECT_EQ(logFile(), "/home/tester/.local/state/Logs/Emberly.log");
    EXPECT_EQ(dataFolder(), "/home/tester/.local/share/Emberly/data");
}

TEST_F(LocationsTest, LocationsFollowXdgVariables) {
    fake.system.env["XDG_STATE_HOME"] = "/run/state";
    // A relative value is ignored for this variable alone, so the data folder falls back below
    // home while the state folder still follows its absolute variable.
    fake.system.env["XDG_DATA_HOME"] = "relative/data";
    launchBundledServer();
    EXPECT_EQ(logFile(), "/run/state/Logs/Emberly.log");
    EXPECT_EQ(dataFolder(), "/home/tester/.local/share/Emberly/data");
}

}  // namespace
}  // namespace hearthmill::test
