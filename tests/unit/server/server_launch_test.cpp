/*
 * Checks how the shell starts its local web server as a child process: which command, port, log,
 * environment and interpreter it picks, and which alert it ends with when a step fails. Some tests
 * use the fixture's own fake platform through helpers such as launchLocal and
 * answerInterpreterChecks; the table-driven ones build a fresh FakePlatform per case and launch
 * its delegate by hand. In both styles the fakes have to be prepared before the launch, and the
 * fake queue has to run before results are read, because the launch goes on in queued work. Order
 * between subsystems is read from the log the fakes share.
 */
#include "app/BundleInfo.h"
#include "app/Texts.h"
#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

using Texts = std::vector<std::string>;

// Resource folder of the bundle in these tests. The environment test puts the server's code
// directly below it, which makes it the child's working directory.
constexpr const char* resources = "/opt/hearthmill/Resources";

class ServerLaunchTest : public ShellTest {
  protected:
    // at(0) throws when nothing was launched, so such a test fails cleanly instead of reading past
    // the end. The reference points into the fake's list, so read it before anything can launch
    // again.
    const platform::ChildProcessOptions& launched() const { return fake.processes.launches.at(0); }
};

// The reserved port has to turn up in three places: as the child's last argument, in the first
// request to the server, and in the origin whose pages the window keeps.
TEST_F(ServerLaunchTest, ChildRunsTheWebCommandOnTheReservedPortWithItsOutputInTheLog) {
    fake.system.port = 54321;
    // Old content gives the launch something to empty; without it the check for an empty file
    // further down would prove little.
    fake.files.addFile(logFile, "output of the previous start");
    launchLocal();
    const auto& spec = launched();
    EXPECT_EQ(spec.executable, "/usr/bin/python3");
    EXPECT_EQ(spec.arguments, (Texts{"-m", "emberly.cli", "web", "--port", "54321"}));
    EXPECT_EQ(spec.workingDirectory, projectFolder);
    EXPECT_EQ(spec.outputFile, logFile);
    // Ends the test here when no request was made, because the next line indexes the first one.
    ASSERT_FALSE(fake.http.requests.empty());
    EXPECT_EQ(fake.http.requests[0].url, "http://127.0.0.1:54321/");
    // The pages of that origin, and only they, stay in the window.
    EXPECT_TRUE(keepsInWindow("http://127.0.0.1:54321/roasts"));
    // Host and port both count. This address differs from the server's in its port only, the next
    // one in its host only, even though localhost commonly names the same machine.
    EXPECT_FALSE(keepsInWindow("http://127.0.0.1:8123/"));
    EXPECT_FALSE(keepsInWindow("http://localhost:54321/"));
    EXPECT_EQ(fake.files.files[logFile], "");
    // The log is emptied, in a folder that exists, before the child starts.
    EXPECT_EQ(fake.log.startingWith({"files.", "process.launch"}),
              (Texts{"files.createDirectories /home/tester/.local/state/Logs",
                     "files.createEmptyFile /home/tester/.local/state/Logs/Emberly.log",
                     "process.launch /usr/bin/python3"}));
}

TEST_F(ServerLaunchTest, PortArgumentIsPlainDecimal) {
    // 1 and 65535 are the ends of the range a server can listen on, and 65535 is the largest value
    // a uint16_t holds, so a signed 16-bit conversion on the way to the argument would show up as
    // a wrong number.
    for (std::uint16_t port : {1, 8765, 65535}) {
        SCOPED_TRACE(port);
        // A new platform for each port, so that one launch is recorded per round and index 0
        // belongs to this port.
        FakePlatform platform;
        platform.system.port = port;
        platform.provideProjectCode(projectFolder);
        auto state = platform.makeDelegate();
        state->applicationDidFinishLaunching();
        // The launch is completed by work on the queue; until what is due has run, no child is
        // recorded.
        platform.queue.runReady();
        ASSERT_EQ(platform.processes.launches.size(), 1u);
        EXPECT_EQ(platform.processes.launches[0].arguments,
                  (Texts{"-m", "emberly.cli", "web", "--port", std::to_string(port)}));
    }
}

TEST_F(ServerLaunchTest, FailedPortReservationIsFatalAndStartsNoChild) {
    // Port 0 counts as a failed reservation, so the launch has to stop before a child is given a
    // port it cannot use.
    fake.system.port = 0;
    // The code must be found here, or the launch could end with the alert about missing code and
    // this test would look at the wrong failure.
    provideProjectCode();
    launch();
    fake.queue.runReady();
    EXPECT_TRUE(fake.processes.launches.empty());
    EXPECT_EQ(alertTitles(), (Texts{"Hearthmill found no free port for its server."}));
    EXPECT_EQ(fake.application.alerts[0].informativeText,
              "No TCP port on 127.0.0.1 could be reserved. Close programs you do not need, then "
              "open Hearthmill again.");
    EXPECT_EQ(fake.application.terminateCount, 1);
}

TEST_F(ServerLaunchTest, LogThatCannotBeEmptiedGetsNoOutput) {
    fake.files.addFile(logFile, "output of the previous start");
    // The file exists but refuses writing. That does not stop the launch: the child still starts,
    // with no output file at all, so its output is not mixed into that of the previous start.
    fake.files.unwritable.insert(logFile);
    launchLocal();
    EXPECT_EQ(launched().outputFile, std::nullopt);
}

// The environment is built in layers. HOME and LANG pass through from the shell, PYTHONUNBUFFERED
// changes from 0 to 1, EMBERLY_DATA moves from the shell's path to the support folder, and the
// bundle's own settings replace PATH and add EXTRA.
TEST_F(ServerLaunchTest, EnvironmentIsTheShellsWithUnbufferedOutputAndTheCodeLocationsOnTop) {
    fake.system.env = {{"HOME", "/home/tester"},
                       {"PATH", "/usr/bin"},
                       {"PYTHONUNBUFFERED", "0"},
                       {"EMBERLY_DATA", "/from/the/shell"},
                       {"LANG", "C.UTF-8"}};
    // With the code inside the bundle's resources no project folder is needed, and the child works
    // in the resource folder instead.
    fake.files.addFile(std::string(resources) + "/emberly/cli.py");
    // $SUPPORT inside a value is replaced by the support folder, so $SUPPORT/bin becomes
    // /home/tester/.local/share/Emberly/bin. The result replaces the shell's PATH and is not
    // appended to it.
    useMainBundle(R"({"EmberlyEnvironment": {"PATH": "$SUPPORT/bin", "EXTRA": "x"}})", resources);
    launch();
    answerInterpreterChecks();
    ASSERT_EQ(fake.processes.launches.size(), 1u);
    EXPECT_EQ(launched().workingDirectory, resources);
    // The complete map is compared, so a variable that gets lost on the way, or one that slips in,
    // fails the test as well.
    EXPECT_EQ(launched().environment,
              (platform::Environment{{"HOME", "/home/tester"},
                                     {"PATH", "/home/tester/.local/share/Emberly/bin"},
                                     {"PYTHONUNBUFFERED", "1"},
                                     {"EMBERLY_DATA", "/home/tester/.local/share/Emberly/data"},
                                     {"LANG", "C.UTF-8"},
                                     {"EXTRA", "x"}}));
}

TEST_F(ServerLaunchTest, VirtualEnvironmentInterpreterIsPreferredWhenExecutable) {
    struct Case {
        const char* name;
        bool present;
        bool executable;
        std::string interpreter;
    };
    const std::string venv = std::string(projectFolder) + "/.venv/bin/python3";
    const Case cases[] = {
        {"executable", true, true, venv},
        {"not executable", true, false, "/usr/bin/python3"},
        {"absent", false, false, "/usr/bin/python3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.provideProjectCode(projectFolder);
        // An executable file is also present, so this flag is looked at first. Present alone means
        // a file that cannot be executed, which has to lead to /usr/bin/python3 just as a missing
        // one does.
        if (c.executable) {
            platform.files.addExecutable(venv);
        } else if (c.present) {
            platform.files.addFile(venv);
        }
        auto state = platform.makeDelegate();
        state->applicationDidFinishLaunching();
        platform.queue.runReady();
        ASSERT_EQ(platform.processes.launches.size(), 1u);
        EXPECT_EQ(platform.processes.launches[0].executable, c.interpreter);
    }
}

TEST_F(ServerLaunchTest, MissingInterpreterAsksForTheInstallAndEnds) {
    // The two ways the check can fail: the interpreter ran and returned a nonzero status, or it
    // could not be run and there is no status. Both must end the same way.
    for (std::optional<int> status : {std::optional<int>(1), std::optional<int>()}) {
        SCOPED_TRACE(status ? "exit status 1" : "could not run");
        FakePlatform platform;
        platform.processes.runStatus = status;
        platform.provideProjectCode(projectFolder);
        auto state = platform.makeDelegate();
        state->applicationDidFinishLaunching();
        platform.queue.runReady();

        ASSERT_EQ(platform.processes.runs.size(), 1u);
        EXPECT_EQ(platform.processes.runs[0].executable, "/usr/bin/python3");
        EXPECT_EQ(platform.processes.runs[0].arguments, (Texts{"--version"}));
        // The system is asked to offer the package too, which is why the alert's text speaks of an
        // install dialog that may appear.
        EXPECT_EQ(platform.system.packageRequests, (Texts{"python3"}));
        ASSERT_EQ(platform.application.alerts.size(), 1u);
        const auto& alert = platform.application.alerts[0];
        EXPECT_EQ(alert.messageText, "Hearthmill needs Python 3.");
        EXPECT_EQ(alert.informativeText,
                  "Your system may offer to install it; choose Install, then open Hearthmill "
                  "again. If no dialog appeared, run in a terminal:\n  sudo apt install python3");
        EXPECT_EQ(alert.style, platform::AlertStyle::warning);
        EXPECT_EQ(alert.buttons, (Texts{"Quit"}));
        // The alert has to come before the termination, or the app would be gone before the user
        // could read why.
        EXPECT_EQ(platform.log.startingWith({"alert", "application.terminate"}),
                  (Texts{"alert Hearthmill needs Python 3.", "application.terminate"}));
        EXPECT_TRUE(platform.processes.launches.empty());
        // The interpreter is checked before a port is reserved, so a launch that fails here has
        // not taken one.
        EXPECT_EQ(platform.system.reserveCount, 0);
    }
}

// The check lasts from 0 to 1.0 on the fake clock and the user acts at 0.5, in the middle of it.
// What counts is the state when the check ends: a switch to a remote server or the end of the app
// must cancel the launch, although the check itself succeeded.
TEST_F(ServerLaunchTest, InterpreterCheckRunsWhileTheWindowIsUpAndLaunchesOnlyIfStillWanted) {
    struct Case {
        const char* name;
        std::function<void(FakePlatform&, AppDelegate&)> meanwhile;
        std::size_t launches;
        Texts alerts;
    };
    const Case cases[] = {
        {"nothing", [](FakePlatform&, AppDelegate&) {}, 1, {}},
        {"asked to start again",
         [](FakePlatform& platform, AppDelegate&) { platform.application.choose("useThisMac"); },
         1,
         {}},
        {"switched to a remote server",
         [](FakePlatform& platform, AppDelegate&) {
             // The answer is laid ready first, because choosing the menu item raises the dialog
             // that takes it.
             platform.application.answerAlerts(
                 {{.button = 0, .fieldText = "http://roaster.local:8765"}});
             platform.application.choose("connectToServer");
         },
         0,
         {"Connect to a Hearthmill server"}},
        {"ending",
         [](FakePlatform&, AppDelegate& state) { state.applicationWillTerminate(); },
         0,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.processes.runDuration = 1.0;
        platform.provideProjectCode(projectFolder);
        auto state = platform.makeDelegate();
        state->applicationDidFinishLaunching();
        // The window is already up while the check is still running, so a slow interpreter does
        // not hold back the first picture the user sees.
        EXPECT_EQ(platform.application.window->shownCount, 1);
        EXPECT_TRUE(platform.processes.launches.empty());
        platform.queue.advance(0.5);
        c.meanwhile(platform, *state);
        // Goes from 0.5 to 5.5, well past the end of the check at 1.0, so that a second or late
        // launch would be recorded too.
        platform.queue.advance(5);
        // Asking for this computer again during the check joins the one under way; a second run
        // would mean two launches competing.
        EXPECT_EQ(platform.processes.runs.size(), 1u);
        EXPECT_EQ(platform.processes.launches.size(), c.launches);
        // The dialog for the remote address is recorded as an alert as well, so it is expected in
        // that case. The other cases must not raise any.
        Texts titles;
        for (const auto& alert : platform.application.alerts) {
            titles.push_back(alert.messageText);
        }
        EXPECT_EQ(titles, c.alerts);
    }
}

TEST_F(ServerLaunchTest, MissingInterpreterInChinese) {
    settleTexts({"zh-Hans-CN"});
    // A status other than 1, with the same result: the exact nonzero number makes no difference.
    fake.processes.runStatus = 2;
    launch();
    fake.queue.runReady();
    ASSERT_EQ(fake.application.alerts.size(), 1u);
    EXPECT_EQ(fake.application.alerts[0].messageText, "炉边豆舍需要 Python 3。");
    EXPECT_EQ(fake.application.alerts[0].informativeText,
              "系统可能会询问是否安装；点「安装」，装好后再打开炉边豆舍。如果没有弹出对话框，"
              "在终端运行：\n  sudo apt install python3");
    EXPECT_EQ(fake.application.alerts[0].buttons, (Texts{"退出"}));
}

TEST_F(ServerLaunchTest, CodeNotFoundNamesTheProjectOrAHyphen) {
    struct Case {
        const char* name;
        // No value leaves the variable unset, which is not the same as setting it to an empty
        // string. An empty one is shown as it is, while an unset one falls back to the bundle key
        // and, without that, to a hyphen.
        std::optional<std::string> projectVariable;
        std::string info;
        std::string shown;
    };
    const Case cases[] = {
        {"variable wins over the bundle key", "/moved/project",
         R"({"EmberlyProject": "/built/for"})", "/moved/project"},
        {"bundle key", std::nullopt, R"({"EmberlyProject": "/built/for"})", "/built/for"},
        {"empty variable", "", "{}", ""},
        {"none", std::nullopt, "{}", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        if (c.projectVariable) {
            platform.system.env["EMBERLY_PROJECT"] = *c.projectVariable;
        }
        // Set again for each case, before the delegate launches, so that the project named by an
        // earlier case's bundle is not shown in a later one.
        useMainBundle(c.info, resources);
        auto state = platform.makeDelegate();
        state->applicationDidFinishLaunching();
        platform.queue.runReady();
        ASSERT_EQ(platform.application.alerts.size(), 1u);
        EXPECT_EQ(platform.application.alerts[0].messageText, "Hearthmill's code was not found.");
        EXPECT_EQ(platform.application.alerts[0].informativeText,
                  "This app was built for:\n" + c.shown +
                      "\n\nIf the folder moved, run macapp/build there again.");
        EXPECT_EQ(platform.application.terminateCount, 1);
        EXPECT_TRUE(platform.processes.launches.empty());
    }
}

TEST_F(ServerLaunchTest, CodeNotFoundWithUnreadableSettingsNamesTheSettingsFile) {
    // The JSON breaks off before the value, so no project can be named. The alert shows the path
    // set on the next line instead of a place the app was built for.
    BundleInfo damaged("{\"EmberlyProject\": ", resources);
    damaged.setUnreadableFile("/opt/hearthmill/Info.json");
    setMainBundle(damaged);
    launch();
    fake.queue.runReady();
    ASSERT_EQ(fake.application.alerts.size(), 1u);
    EXPECT_EQ(fake.application.alerts[0].informativeText,
              "The settings file /opt/hearthmill/Info.json could not be read.\n\nRun "
              "macapp/build again.");
}

TEST_F(ServerLaunchTest, CodeNotFoundInChinese) {
    settleTexts({"zh"});
    fake.system.env["EMBERLY_PROJECT"] = "/p";
    launch();
    fake.queue.runReady();
    ASSERT_EQ(fake.application.alerts.size(), 1u);
    EXPECT_EQ(fake.application.alerts[0].messageText, "找不到炉边豆舍的代码。");
    EXPECT_EQ(fake.application.alerts[0].informativeText,
              "这个 app 是为下面这个位置构建的：\n/p\n\n如果文件夹挪了位置，请在新位置重新运行 "
              "macapp/build。");
}

TEST_F(ServerLaunchTest, StartingWhileAServerIsSetDoesNothing) {
    launchLocal();
    // Drops the entries of the first launch, so the empty result below speaks for the second
    // request alone. The list of launches is kept and must still hold just the first child.
    fake.log.clear();
    fake.application.choose("useThisMac");
    answerInterpreterChecks();
    EXPECT_EQ(fake.log.startingWith({"process.", "files.", "system.", "child."}), Texts{});
    EXPECT_EQ(fake.processes.launches.size(), 1u);
}

TEST_F(ServerLaunchTest, LaunchFailureIsFatalWithItsDescription) {
    fake.processes.launchFailure = "No such file or directory";
    fake.system.port = 40000;
    provideProjectCode();
    // Starting on a remote server gives the window an origin to keep, which the local attempt then
    // has to replace even though it fails.
    launchRemote("http://roaster.local:8765/");
    ASSERT_TRUE(keepsInWindow("http://roaster.local:8765/overview"));
    fake.application.choose("useThisMac");
    answerInterpreterChecks();
    ASSERT_EQ(fake.application.alerts.size(), 1u);
    EXPECT_EQ(fake.application.alerts[0].messageText, "Python could not be started.");
    EXPECT_EQ(fake.application.alerts[0].informativeText, "No such file or directory");
    EXPECT_EQ(fake.application.terminateCount, 1);
    // The failed attempt is recorded too, so the port it was given can still be read from its
    // arguments.
    ASSERT_EQ(fake.processes.launches.size(), 1u);
    EXPECT_EQ(launched().arguments.back(), "40000");
    // The origin of the port it was to use is the one kept, not the remote server's.
    EXPECT_TRUE(keepsInWindow("http://127.0.0.1:40000/"));
    EXPECT_FALSE(keepsInWindow("http://roaster.local:8765/overview"));
    // Without a child nobody can answer on that port, so waiting for the server must not begin.
    EXPECT_EQ(fake.log.startingWith({"http HEAD"}), Texts{}) << "no probe";
}

}  // namespace
}  // namespace hearthmill::test
