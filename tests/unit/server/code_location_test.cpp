/*
 * Checks where the server's code is looked for at a start and how the place found shapes the
 * launch. A folder counts when it holds emberly/cli.py; the project folder, from the
 * EMBERLY_PROJECT variable or else from the bundle's EmberlyProject key, is tried before the
 * resource folder. Only code found in the resource folder brings extra environment and a data
 * folder with it. The tests put files, bundle and variables in place, start the shell and read the
 * launch that the fakes recorded.
 */
#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

// The paths expected from the fakes. The data folder lies inside the support folder, and the
// support path is also what replaces $SUPPORT in the bundle's environment.
constexpr const char* support = "/home/tester/.local/share/Emberly";
constexpr const char* dataFolder = "/home/tester/.local/share/Emberly/data";
constexpr const char* resources = "/opt/hearthmill/Resources";
constexpr const char* logFolder = "/home/tester/.local/state/Logs";

// Where the code is found shows in the server's launch: its working directory and what its
// environment gets beyond the shell's own.
class CodeLocationTest : public ShellTest {
  protected:
    // Builds the complete environment expected: the shell's variables, then PYTHONUNBUFFERED, then
    // those of the location, which come last and so win over a shell variable of the same name.
    // The maps are compared whole, so a variable too many fails as well as one missing.
    static platform::Environment launchEnvironment(const platform::Environment& shell,
                                                   const platform::Environment& location) {
        auto environment = shell;
        environment["PYTHONUNBUFFERED"] = "1";
        for (const auto& [name, value] : location) {
            environment[name] = value;
        }
        return environment;
    }
    static constexpr const char* notFound = "Hearthmill's code was not found.";
};

TEST_F(CodeLocationTest, ProjectFolderFirstThenResourceFolder) {
    struct Case {
        const char* name;
        // Without a value the variable stays unset and the bundle's key is used. An empty text is
        // a variable that is set, and it hides the key.
        std::optional<std::string> projectVariable;
        std::string info;
        std::vector<std::string> files;
        // Without a value no launch is expected, but an alert.
        std::optional<std::string> directory;
        platform::Environment environment;
    };
    const std::string resourceCode = std::string(resources) + "/emberly/cli.py";
    // A variable that is set rules out the bundle's key even when its folder has no code: with an
    // empty variable and code in /src/q, the resources are used. The empty text gives the path
    // /emberly/cli.py and, if that exists, an empty working directory. The bundle's environment
    // applies in the resource layout only, so A is not passed on in the first case. One value that
    // is no text discards that environment whole, so A is lost along with B. The placeholder is
    // matched with its case, which leaves $support as it is.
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

        state->applicationDidFinishLaunching();
        platform.queue.runReady();

        // An assertion rather than an expectation, because the first launch is read below and must
        // exist.
        ASSERT_EQ(platform.processes.launches.size(), c.directory ? 1u : 0u);
        if (!c.directory) {
            ASSERT_EQ(platform.application.alerts.size(), 1u);
            EXPECT_EQ(platform.application.alerts[0].messageText, notFound);
            // When no code is found, the start makes no folder at all, neither for data nor for
            // the log.
            EXPECT_EQ(platform.files.createdDirectories, std::vector<std::string>{});
            continue;
        }
        const auto& launched = platform.processes.launches[0];
        EXPECT_EQ(launched.workingDirectory, *c.directory);
        // The platform's own environment is the base, so EMBERLY_PROJECT is handed on to the
        // server where the case sets it.
        EXPECT_EQ(launched.environment, launchEnvironment(platform.system.env, c.environment));
        // The data folder is made in the resource layout only, before the log's folder.
        using Folders = std::vector<std::string>;
        EXPECT_EQ(
            platform.files.createdDirectories,
            (*c.directory == resources ? Folders{dataFolder, logFolder} : Folders{logFolder}));
    }
}

TEST_F(CodeLocationTest, NoResourceFolderMeansNoCode) {
    // The marker lies at the root, where a missing resource folder taken for an empty path would
    // wrongly find it.
    fake.files.addFile("/emberly/cli.py");
    useMainBundle("{}", std::nullopt);
    launch();
    fake.queue.runReady();
    EXPECT_EQ(alertTitles(), std::vector<std::string>{notFound});
    EXPECT_TRUE(fake.processes.launches.empty());
}

TEST_F(CodeLocationTest, ProjectIsReadAnewEachTime) {
    useMainBundle(R"({"EmberlyProject": "/src/q"})");
    fake.files.addFile("/src/q/emberly/cli.py");
    // Both folders hold the code, so the variable and the key alone decide which one is used.
    fake.files.addFile("/src/p/emberly/cli.py");
    launch();
    answerInterpreterChecks();
    ASSERT_EQ(fake.processes.launches.size(), 1u);
    EXPECT_EQ(fake.processes.launches[0].workingDirectory, "/src/q");

    // Away to a remote server and back: the next start looks again.
    fake.system.env["EMBERLY_PROJECT"] = "/src/p";
    fake.application.answerAlerts({{.button = 0, .fieldText = "http://roaster:8765"}});
    fake.application.choose("connectToServer");
    // useThisMac does nothing while the local server is being stopped, so the test waits until the
    // child is released before choosing it.
    ASSERT_TRUE(fake.queue.runUntil([this] { return child().released; }));
    fake.application.choose("useThisMac");
    answerInterpreterChecks();
    ASSERT_EQ(fake.processes.launches.size(), 2u);
    // The bundle's key still names /src/q, but the variable set in the meantime comes before it.
    EXPECT_EQ(fake.processes.launches[1].workingDirectory, "/src/p");
}

}  // namespace
}  // namespace hearthmill::test
