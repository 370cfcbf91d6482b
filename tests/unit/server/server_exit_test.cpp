/*
 * Runs the application on fake processes, files and time to check what follows the end of the
 * local server's child. An end nobody asked for brings one alert with the log's tail, or with the
 * status or signal if the tail is empty, and then ends the application. A stop asked for by a
 * switch to a remote server or by quitting sends terminate, then kill after three seconds, and
 * what waits for it goes on once the child has ended, without a report. The tests move the queue's
 * time themselves, so moments and the order of events can be compared exactly.
 */
#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

using Texts = std::vector<std::string>;

// The hint for a missing module of the server in the project folder.
std::string moduleHint(const std::string& module,
                       const std::string& folder = "/home/tester/project") {
    // Puts the folder in without shell quoting, so it fits only folders that need none. The test
    // with a space and an apostrophe in its folder spells out its text instead.
    return "The web application needs the Python package “" + module +
           "”. Install it into the code folder's environment:\n  python3 -m venv " + folder +
           "/.venv && " + folder + "/.venv/bin/pip install " + module +
           "\nthen open Hearthmill again.";
}

std::string numberedLines(int count, const std::string& between = "\n") {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += "line " + std::to_string(i) + between;
    }
    return text;
}

class ServerExitTest : public ShellTest {};

TEST_F(ServerExitTest, UnaskedExitReportsTheTailWithAHintFromIt) {
    struct Case {
        const char* name;
        // Without a value the log file is removed, whereas "" leaves an empty file; both must lead
        // to the sentence on the status.
        std::optional<std::string> log;
        std::string detail;
        platform::ChildExit how = {};
        // Whether this start could empty the log; the log keeps the earlier run's lines if not.
        bool emptied = true;
    };
    const std::string longTail = numberedLines(20).substr(numberedLines(8).size());
    const Case cases[] = {
        {"missing module",
         "Traceback (most recent call last):\nModuleNotFoundError: No module named 'flask'\n",
         moduleHint("flask") +
             "\n\nTraceback (most recent call last):\nModuleNotFoundError: No module named "
             "'flask'"},
        {"missing module only before the last 12 lines",
         "ModuleNotFoundError: No module named 'flask'\n" + numberedLines(20),
         longTail.substr(0, longTail.size() - 1)},
        {"exit with nothing logged", "", "The server exited with status 0."},
        {"signal with nothing logged",
         "\n\n",
         "The server was ended by signal 9 (Killed).",
         {.signaled = true, .code = 9}},
        {"status left out when the log tells", "boom\n", "boom", {.code = 3}},
        {"only the log's end, without the line cut at its start",
         "first line\n" + std::string(std::size_t{64} * 1024, 'z') + "\nend\n", "end"},
        {"no log at all", std::nullopt, "The server exited with status 0."},
        {"log of an earlier run",
         "ModuleNotFoundError: No module named 'flask' (the run before)\n",
         "The server exited with status 1.",
         {.code = 1},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.provideProjectCode(projectFolder);
        if (!c.emptied) {
            // Keeps the start from emptying the log. Its lines can then no longer be told from an
            // earlier run's, so the case expects the status even though the log names a missing
            // module.
            platform.files.unwritable.insert(logFile);
        }
        auto state = platform.makeDelegate();
        state->applicationDidFinishLaunching();
        platform.queue.runReady();
        ASSERT_EQ(platform.processes.children.size(), 1u);
        if (c.log) {
            // Written after the launch, past the point where the start empties the log, as a
            // running server would do.
            platform.files.files[logFile] = *c.log;
        } else {
            platform.files.files.erase(logFile);
        }
        bool serverClearedFirst = false;
        // Looks at the child while the alert is up, because afterwards it could not be told
        // whether the child was let go before the alert or after it.
        platform.application.whileAlertShown = [&](const platform::AlertOptions&) {
            serverClearedFirst = platform.processes.lastChild().released;
        };

        platform.processes.lastChild().end(c.how);
        platform.queue.advance(1);

        ASSERT_EQ(platform.application.alerts.size(), 1u);
        const auto& alert = platform.application.alerts[0];
        EXPECT_EQ(alert.messageText, "The Hearthmill server stopped.");
        EXPECT_EQ(alert.informativeText, c.detail);
        EXPECT_EQ(alert.buttons, (Texts{"Quit"}));
        EXPECT_TRUE(serverClearedFirst);
        EXPECT_EQ(platform.application.terminateCount, 1);
    }
}

TEST_F(ServerExitTest, ExitReportInChinese) {
    // Headline and hint follow the language, while the commands and the log's own lines stay as
    // they are.
    settleTexts({"zh-Hans-CN"});
    launchLocal();
    fake.files.files[logFile] = "ModuleNotFoundError: No module named 'flask'\n";
    child().end();
    fake.queue.advance(1);
    ASSERT_EQ(fake.application.alerts.size(), 1u);
    EXPECT_EQ(fake.application.alerts[0].messageText, "炉边豆舍服务停止了。");
    EXPECT_EQ(fake.application.alerts[0].informativeText,
              "网页应用需要 Python 包“flask”。请把它安装到代码文件夹的环境里：\n  python3 -m venv "
              "/home/tester/project/.venv && /home/tester/project/.venv/bin/pip install flask\n"
              "装好后再打开炉边豆舍。\n\nModuleNotFoundError: No module named 'flask'");
}

TEST_F(ServerExitTest, ModuleHintNamesTheFolderTheServerRanInAsOneShellWord) {
    // The space and the apostrophe each force quoting. The hint must name the folder this server
    // ran in, so the path is expected in both commands, each time as one word.
    const std::string folder = "/home/tester/my roasts/it's here";
    provideProjectCode(folder);
    launch();
    answerInterpreterChecks();
    ASSERT_EQ(fake.processes.children.size(), 1u);
    fake.files.files[logFile] = "ModuleNotFoundError: No module named 'flask'\n";
    child().end();
    fake.queue.advance(1);
    ASSERT_EQ(fake.application.alerts.size(), 1u);
    EXPECT_EQ(fake.application.alerts[0].informativeText,
              "The web application needs the Python package “flask”. Install it into the code "
              "folder's environment:\n  python3 -m venv '/home/tester/my roasts/it'\\''s "
              "here/.venv' && '/home/tester/my roasts/it'\\''s here/.venv/bin/pip' install flask"
              "\nthen open Hearthmill again.\n\nModuleNotFoundError: No module named 'flask'");
}

// A stop comes from the switch to a remote server, which shows it once the local server is gone,
// or from the end of the application, which lets it go then.
class ServerStopTest : public ShellTest {
  protected:
    static constexpr const char* remote = "http://roaster:8765";

    void switchAway() {
        // The answer is queued before the command is chosen, because the dialog comes up and is
        // answered within choose. Button 0 accepts the address.
        fake.application.answerAlerts({{.button = 0, .fieldText = remote}});
        fake.application.choose("connectToServer");
    }
    // Read from the shared event log, which also holds the child's events, so the same entry can
    // be checked for its place among them.
    bool remoteShown() const { return fake.log.contains("webView.load " + std::string(remote)); }
    bool released() const { return fake.log.contains("application.release"); }

    // Whether a mode command is answered now, rather than waiting for a stop under way: its
    // dialog comes up (and is cancelled).
    bool modeCommandsAnswered() {
        // Compares counts because earlier dialogs stay in the list. A command that is answered
        // adds a dialog of its own, which is why the tests calling this expect the dialog title
        // twice at the end.
        auto before = fake.application.alerts.size();
        fake.application.choose("connectToServer");
        return fake.application.alerts.size() > before;
    }

    static constexpr const char* dialog = "Connect to a Hearthmill server";
};

TEST_F(ServerStopTest, StopReturnsAtOnceAndGoesOnWhenTheChildHasEnded) {
    launchLocal();
    bool ranDuringTheCall = false;
    // Due halfway through the stop, which takes 0.1 s here. A stop that ran the loop while waiting
    // would pass this moment and set the flag.
    fake.queue.asyncAfter(0.05, [&] { ranDuringTheCall = true; });

    switchAway();

    EXPECT_FALSE(ranDuringTheCall) << "the loop is not run inside the stop";
    EXPECT_EQ(fake.queue.now(), 0);
    EXPECT_FALSE(remoteShown());
    // The child has not ended yet, so a further mode command must bring up no dialog; one that did
    // could start a second switch in the middle of the first.
    EXPECT_FALSE(modeCommandsAnswered());
    EXPECT_FALSE(child().released);

    ASSERT_TRUE(fake.queue.runUntil([this] { return remoteShown(); }));
    EXPECT_EQ(fake.queue.now(), 0.1);
    // Goes well past the three seconds after which a child is killed, so a late kill, a second
    // notice or a report would show up in the checks below.
    fake.queue.advance(30);
    // The order matters as much as the entries: the remote page comes after the exit, and there is
    // no child.kill because the child obeyed.
    EXPECT_EQ(fake.log.startingWith({"child.", "webView.load http://roaster"}),
              (Texts{"child.terminate", "child.exit", "webView.load http://roaster:8765"}));
    EXPECT_TRUE(child().released);
    EXPECT_TRUE(modeCommandsAnswered());
    EXPECT_EQ(child().exitNoticeCount, 1);
    EXPECT_EQ(alertTitles(), (Texts{dialog, dialog})) << "no report of the asked-for end";
}

TEST_F(ServerStopTest, ChildIgnoringSigtermIsKilledAfterThreeSecondsAndNeverReported) {
    fake.processes.childrenIgnoreTerminate = true;
    launchLocal();

    switchAway();
    ASSERT_TRUE(fake.queue.runUntil([this] { return remoteShown(); }));
    // Terminate goes out at 0 s and kill at 3 s. The killed child ends at that same moment, so the
    // switch goes on without further delay.
    EXPECT_EQ(fake.queue.now(), 3.0);
    fake.queue.advance(30);

    EXPECT_EQ(
        fake.log.startingWith({"child.", "webView.load http://roaster"}),
        (Texts{"child.terminate", "child.kill", "child.exit", "webView.load http://roaster:8765"}));
    EXPECT_TRUE(child().released);
    EXPECT_TRUE(modeCommandsAnswered());
    EXPECT_EQ(child().exitNoticeCount, 1);
    EXPECT_EQ(alertTitles(), (Texts{dialog, dialog})) << "no report of the asked-for end";
    // Having to kill the child is still part of the switch and no fatal end, so the application
    // keeps running.
    EXPECT_EQ(fake.application.terminateCount, 0);
}

TEST_F(ServerStopTest, StopAskedForDuringAStopWaitsForTheSameEnd) {
    fake.processes.childrenIgnoreTerminate = true;
    launchLocal();
    switchAway();
    fake.queue.advance(1);
    // The second stop comes at 1 s and joins the wait under way. The kill stays due at 3 s, not at
    // 4 s, and terminate is not sent again.
    app().applicationWillTerminate();
    ASSERT_TRUE(fake.queue.runUntil([this] { return released(); }));
    EXPECT_EQ(fake.queue.now(), 3.0);
    fake.queue.advance(30);
    EXPECT_EQ(child().terminateCount, 1);
    EXPECT_EQ(child().killCount, 1);
    EXPECT_FALSE(remoteShown()) << "the switch that waited gives way to the end";
}

TEST_F(ServerStopTest, StopOfAnEndedChildWhoseReportIsPendingGoesOnAtOnce) {
    launchLocal();
    // The queue is not run after this, so the child is gone while its exit notice is still
    // pending.
    child().end();

    switchAway();

    EXPECT_TRUE(remoteShown());
    EXPECT_EQ(fake.queue.now(), 0);
    EXPECT_EQ(child().terminateCount, 0);
    // The stop leaves the ended child in place; it is let go when its pending notice is handled,
    // once the queue runs.
    EXPECT_FALSE(child().released);
    fake.queue.advance(1);
    // Reported at all only because the switch is no longer under way.
    EXPECT_EQ(alertTitles(), (Texts{dialog, "The Hearthmill server stopped."}));
    EXPECT_TRUE(child().released);
}

TEST_F(ServerStopTest, StopWithoutAServerGoesOnAtOnce) {
    // A remote launch has no child to wait for. Its address differs from the one switched to, so
    // remoteShown can only come from the switch.
    launchRemote("http://a:1/");
    switchAway();
    EXPECT_TRUE(remoteShown());
    EXPECT_EQ(fake.queue.now(), 0);
    // A stop with nothing to end must not leave the application waiting, or later mode commands
    // would go unanswered.
    EXPECT_TRUE(modeCommandsAnswered());
}

}  // namespace
}  // namespace hearthmill::test
