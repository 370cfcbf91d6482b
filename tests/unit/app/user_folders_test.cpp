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

class LocationsTest : public ShellTest {};

TEST_F(LocationsTest, LogAndSupportFolderBelowTheUserFoldersAndNotCreated) {
    EXPECT_EQ(app().logPath, "/home/tester/.local/state/Logs/Emberly.log");
    EXPECT_EQ(app().supportFolder, "/home/tester/.local/share/Emberly");
    EXPECT_TRUE(fake.files.createdDirectories.empty());
    EXPECT_TRUE(fake.files.files.empty());
}

TEST_F(LocationsTest, LocationsFollowXdgVariables) {
    fake.system.env["XDG_STATE_HOME"] = "/run/state";
    fake.system.env["XDG_DATA_HOME"] = "relative/data";
    EXPECT_EQ(app().logPath, "/run/state/Logs/Emberly.log");
    EXPECT_EQ(app().supportFolder, "/home/tester/.local/share/Emberly");
}

}  // namespace
}  // namespace hearthmill::test
