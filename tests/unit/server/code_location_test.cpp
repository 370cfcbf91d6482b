#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

constexpr const char* support = "/home/tester/.local/share/Emberly";
constexpr const char* dataFolder = "/home/tester/.local/share/Emberly/data";
constexpr const char* resources = "/opt/hearthmill/Resources";

class CodeLocationTest : public ShellTest {};

TEST_F(CodeLocationTest, ProjectFolderFirstThenResourceFolder) {
    struct Case {
        const char* name;
        std::optional<std::string> projectVariable;
        std::string info;
        std::vector<std::string> files;
        std::optional<std::string> directory;
        platform::Environment environment;
    };
    const std::string resourceCode = std::string(resources) + "/emberly/cli.py";
    const Case cases[] = {
        {"project variable with the code wins over the resources",
         "/src/p",
         R"({"EmberlyProject": "/src/q", "EmberlyEnvironment": {"A": "1"}})",
         {"/src/p/emberly/cli.py", "/src/q/emberly/cli.py", resourceCode},
         "/src/p",
         {}},
        {"project variable without the code falls back to the resources",
         "/src/p",
         "{}",
         {resourceCode},
         resources,
         {{"EMBERLY_DATA", dataFolder}}},
        {"empty project variable tests the marker at the root",
         "",
         R"({"EmberlyProject": "/src/q"})",
         {"/emberly/cli.py", "/src/q/emberly/cli.py"},
         "",
         {}},
        {"empty project variable without the marker at the root",
         "",
         R"({"EmberlyProject": "/src/q"})",
         {"/src/q/emberly/cli.py", resourceCode},
         resources,
         {{"EMBERLY_DATA", dataFolder}}},
        {"project key of the bundle",
         std::nullopt,
         R"({"EmberlyProject": "/src/q"})",
         {"/src/q/emberly/cli.py", resourceCode},
         "/src/q",
         {}},
        {"project key holding a number counts as absent",
         std::nullopt,
         R"({"EmberlyProject": 5})",
         {"5/emberly/cli.py", resourceCode},
         resources,
         {{"EMBERLY_DATA", dataFolder}}},
        {"support placeholder replaced every time",
         std::nullopt,
         R"({"EmberlyEnvironment": {"PATHS": "a:$SUPPORT$SUPPORT/y:$support"}})",
         {resourceCode},
         resources,
         {{"EMBERLY_DATA", dataFolder},
          {"PATHS", "a:" + std::string(support) + support + "/y:$support"}}},
        {"bundle environment overrides the data folder",
         std::nullopt,
         R"({"EmberlyEnvironment": {"EMBERLY_DATA": "/srv/data"}})",
         {resourceCode},
         resources,
         {{"EMBERLY_DATA", "/srv/data"}}},
        {"bundle environment with a non-text value is ignored",
         std::nullopt,
         R"({"EmberlyEnvironment": {"A": "1", "B": 2}})",
         {resourceCode},
         resources,
         {{"EMBERLY_DATA", dataFolder}}},
        {"bundle environment as a list is ignored",
         std::nullopt,
         R"({"EmberlyEnvironment": ["A=1"]})",
         {resourceCode},
         resources,
         {{"EMBERLY_DATA", dataFolder}}},
        {"no code anywhere", "/src/p", "{}", {}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        if (c.projectVariable) {
            platform.system.env["EMBERLY_PROJECT"] = *c.projectVariable;
        }
        for (const auto& file : c.files) {
            platform.files.addFile(file);
        }
        useMainBundle(c.info, resources);
        auto state = platform.makeDelegate();

        auto location = state->codeLocation();

        ASSERT_EQ(location.has_value(), c.directory.has_value());
        bool resourceLayout = location && location->directory == resources;
        if (location) {
            EXPECT_EQ(location->directory, *c.directory);
            EXPECT_EQ(location->environment, c.environment);
        }
        // The data folder is made in the resource layout only.
        EXPECT_EQ(platform.files.createdDirectories, resourceLayout
                                                         ? std::vector<std::string>{dataFolder}
                                                         : std::vector<std::string>{});
    }
}

TEST_F(CodeLocationTest, NoResourceFolderMeansNoCode) {
    fake.files.addFile("/emberly/cli.py");
    useMainBundle("{}", std::nullopt);
    EXPECT_FALSE(app().codeLocation().has_value());
}

TEST_F(CodeLocationTest, ProjectIsReadAnewEachTime) {
    useMainBundle(R"({"EmberlyProject": "/src/q"})");
    EXPECT_EQ(app().project(), "/src/q");
    fake.system.env["EMBERLY_PROJECT"] = "/src/p";
    EXPECT_EQ(app().project(), "/src/p");
}

}  // namespace
}  // namespace hearthmill::test
