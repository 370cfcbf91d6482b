/*
 * Switches between the local server and a remote one through the menu commands and checks what is
 * stored, stopped, loaded and shown. A test launches the shell on fakes, queues the answer for the
 * address dialog, chooses a command and then compares the fakes' log, whose order is the order of
 * the effects. Stopping a local server ends only as the fake queue advances, so a test that leaves
 * local mode has to advance it before looking at the window, while a switch that starts in remote
 * mode has no server to stop.
 */
#include "app/Texts.h"
#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

using Texts = std::vector<std::string>;
using platform::AlertResult;

// Adds the steps these tests share: answering the address dialog, and reading the effects of a
// switch from the log and the menu.
class ModeSwitchingTest : public ShellTest {
  protected:
    // Answers the address dialog with the first button and the text.
    void connectTo(const std::string& entry) {
        // The answer has to be queued first, because the dialog is shown and answered within
        // choose().
        fake.application.answerAlerts({AlertResult{.button = 0, .fieldText = entry}});
        fake.application.choose("connectToServer");
    }

    // Keeps the log entries that a switch can cause, in their order, so that a test can compare
    // the whole sequence. Of the child's entries only the request to terminate is kept.
    std::vector<std::string> switchSteps() const {
        return fake.log.startingWith({"defaults.", "child.terminate", "window.title", "webView.",
                                      "menu.", "process.launch", "alert"});
    }

    // Exactly one of the two items is checked, whichever mode is on. The server item's title is
    // passed in because it carries the host in remote mode; the other title depends on the
    // language alone and so comes from tr().
    void expectMenu(bool remote, const std::string& serverTitle) {
        EXPECT_EQ(fake.application.menuItem("useThisMac")->checked, !remote);
        EXPECT_EQ(fake.application.menuItem("connectToServer")->checked, remote);
        EXPECT_EQ(fake.application.menuItem("connectToServer")->title, serverTitle);
        EXPECT_EQ(fake.application.menuItem("useThisMac")->title,
                  tr("Use This Computer", "使用本机"));
    }
};

TEST_F(ModeSwitchingTest, DialogTextsButtonsAndFieldInLocalMode) {
    launchLocal();
    // No answer is queued here. The dialog is recorded all the same, and its contents are read
    // from that record.
    fake.application.choose("connectToServer");
    ASSERT_EQ(fake.application.alerts.size(), 1u);
    const auto& dialog = fake.application.alerts[0];
    EXPECT_EQ(dialog.messageText, "Connect to a Hearthmill server");
    EXPECT_TRUE(dialog.informativeText.starts_with(
        "The address of a Hearthmill server, for example http://"));
    EXPECT_TRUE(dialog.informativeText.ends_with(":8765. Leave it empty to use this computer."));
    // The informative text is checked at its start, its end and here in the middle, where the
    // first example address ends and the second begins.
    EXPECT_NE(dialog.informativeText.find(":8765 or http://"), std::string::npos);
    EXPECT_EQ(dialog.buttons, (Texts{"Connect", "Cancel"}));
    ASSERT_TRUE(dialog.textField);
    // In local mode no address is stored, so the field starts empty and only the placeholder shows
    // the form of an address.
    EXPECT_EQ(dialog.textField->initialText, "");
    EXPECT_EQ(dialog.textField->placeholder, "http://host:8765");
    EXPECT_EQ(dialog.textField->width, 320);
    EXPECT_EQ(dialog.textField->height, 24);
}

TEST_F(ModeSwitchingTest, DialogShowsTheStoredAddressAndChineseTexts) {
    // A full language tag with script and region has to select the Chinese texts, just as the
    // plain "zh" of other tests does.
    settleTexts({"zh-Hans-CN"});
    launchRemote("http://roaster:8765/");
    fake.application.choose("connectToServer");
    ASSERT_EQ(fake.application.alerts.size(), 1u);
    const auto& dialog = fake.application.alerts[0];
    EXPECT_EQ(dialog.messageText, "连接炉边豆舍服务器");
    EXPECT_TRUE(dialog.informativeText.starts_with("炉边豆舍服务器的地址，例如 http://"));
    EXPECT_TRUE(dialog.informativeText.ends_with(":8765。留空表示使用本机。"));
    EXPECT_EQ(dialog.buttons, (Texts{"连接", "取消"}));
    EXPECT_EQ(dialog.textField->initialText, "http://roaster:8765/");
}

TEST_F(ModeSwitchingTest, ConnectingStoresStopsTheLocalServerShowsAndUpdatesTheMenuInOrder) {
    launchLocal();
    fake.log.clear();
    connectTo("  Roaster.Local:8765\n");
    // The address and the list of recent servers are stored before the local server is told to
    // stop. Title, page and menu are missing from the log at this point.
    EXPECT_EQ(switchSteps(),
              (Texts{"alert Connect to a Hearthmill server",
                     "defaults.set serverURL=http://roaster.local:8765",
                     "defaults.set recentServers=[http://roaster.local:8765]", "child.terminate"}))
        << "the remote server is shown once the local one has ended";
    // Terminating is only a request. The child is still held until its end has been handled on the
    // queue, which the advance below lets happen.
    EXPECT_FALSE(child().released);
    fake.queue.advance(1);
    EXPECT_EQ(switchSteps(),
              (Texts{"alert Connect to a Hearthmill server",
                     "defaults.set serverURL=http://roaster.local:8765",
                     "defaults.set recentServers=[http://roaster.local:8765]", "child.terminate",
                     "window.title 炉边豆舍 Hearthmill — roaster.local",
                     "webView.load http://roaster.local:8765", "menu.useThisMac.checked=0",
                     "menu.connectToServer.checked=1",
                     "menu.connectToServer.title=Connect to Server… (roaster.local)"}));
    EXPECT_EQ(webView().urlLoads.back().second, 60);
    // Which addresses stay in the window follows the mode: the new server's pages do, and those of
    // the local server that was just left no longer do.
    EXPECT_TRUE(keepsInWindow("http://roaster.local:8765/overview"));
    EXPECT_FALSE(keepsInWindow("http://127.0.0.1:8123/"));
    EXPECT_TRUE(child().released);
    // The switch itself asked the local server to end, so that end must not raise an alert, not
    // even after 30 more seconds of fake time.
    fake.queue.advance(30);
    EXPECT_EQ(alertTitles(), (Texts{"Connect to a Hearthmill server"}));
    expectMenu(true, "Connect to Server… (roaster.local)");
    // The switch is over: the next mode command is answered (here cancelled).
    fake.application.choose("connectToServer");
    EXPECT_EQ(alertTitles(),
              (Texts{"Connect to a Hearthmill server", "Connect to a Hearthmill server"}));
}

TEST_F(ModeSwitchingTest, ConnectingInChineseTitlesTheServerItem) {
    settleTexts({"zh"});
    launchRemote("http://a:1/");
    // After a remote launch there is no child to wait for, so the switch is complete when this
    // returns and the queue need not advance.
    connectTo("https://b");
    EXPECT_EQ(fake.defaults.strings["serverURL"], "https://b");
    EXPECT_EQ(window().title(), "炉边豆舍 Hearthmill — b");
    expectMenu(true, "连接服务器… (b)");
}

TEST_F(ModeSwitchingTest, ConnectingFromOneRemoteServerToAnother) {
    launchRemote("http://a:1/");
    fake.log.clear();
    connectTo("http://b:2/");
    EXPECT_EQ(switchSteps(),
              (Texts{"alert Connect to a Hearthmill server", "defaults.set serverURL=http://b:2/",
                     "defaults.set recentServers=[http://b:2/]",
                     "window.title 炉边豆舍 Hearthmill — b", "webView.load http://b:2/",
                     "menu.useThisMac.checked=0", "menu.connectToServer.checked=1",
                     "menu.connectToServer.title=Connect to Server… (b)"}));
    EXPECT_TRUE(keepsInWindow("http://b:2/overview"));
    EXPECT_FALSE(keepsInWindow("http://a:1/"));
}

TEST_F(ModeSwitchingTest, CancelOrAnInvalidAddressChangesNothing) {
    struct Case {
        const char* name;
        AlertResult answer;
        // The message texts of the alerts expected, in order: the dialog itself, then the refusal
        // if there is one.
        Texts alerts;
    };
    // The first two cases carry a usable address but not the first button, so the button has to
    // decide before the text is looked at. The others press the first button with a text that
    // yields no address, which brings a second alert.
    const Case cases[] = {
        {"Cancel after editing",
         {.button = 1, .fieldText = "http://other:1"},
         {"Connect to a Hearthmill server"}},
        {"closed",
         {.button = -1, .fieldText = "http://other:1"},
         {"Connect to a Hearthmill server"}},
        {"no host",
         {.button = 0, .fieldText = "http://"},
         {"Connect to a Hearthmill server", "That is not an address."}},
        {"unparsable",
         {.button = 0, .fieldText = "roaster:port"},
         {"Connect to a Hearthmill server", "That is not an address."}},
        {"read but not printable back",
         {.button = 0, .fieldText = "t:/..//?://"},
         {"Connect to a Hearthmill server", "That is not an address."}},
        {"a host the engine refuses",
         {.button = 0, .fieldText = "http://1.2.3.256:8765"},
         {"Connect to a Hearthmill server", "That is not an address."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a platform of its own, launched in local mode, so that alerts and stored
        // values cannot carry over from the case before.
        FakePlatform platform;
        platform.provideProjectCode(projectFolder);
        auto state = platform.makeDelegate();
        state->applicationDidFinishLaunching();
        platform.queue.runReady();
        // The launch writes to the log too. Clearing it once the ready work has run leaves only
        // what the dialog causes.
        platform.log.clear();
        platform.application.answerAlerts({c.answer});

        platform.application.choose("connectToServer");

        std::vector<std::string> titles;
        for (const auto& alert : platform.application.alerts) {
            titles.push_back(alert.messageText);
        }
        EXPECT_EQ(titles, c.alerts);
        // The refusal is a plain notice without detail text, buttons of its own or a field to
        // correct the entry in.
        if (platform.application.alerts.size() == 2) {
            EXPECT_TRUE(platform.application.alerts[1].buttons.empty());
            EXPECT_EQ(platform.application.alerts[1].informativeText, "");
            EXPECT_FALSE(platform.application.alerts[1].textField);
        }
        // Alerts are left out of the prefixes because they are expected; an entry under one of
        // these would mean that the refused switch changed something.
        EXPECT_EQ(
            platform.log.startingWith({"defaults.", "child.", "window.", "webView.", "menu."}),
            Texts{});
        // The local server has to be still held, and its pages still allowed in the window, as
        // before the dialog.
        EXPECT_FALSE(platform.processes.lastChild().released);
        EXPECT_EQ(
            state->decidePolicyForNavigationAction(*platform.application.webView,
                                                   FakeNavigationAction("http://127.0.0.1:8123/")),
            platform::NavigationPolicy::allow);
    }
}

TEST_F(ModeSwitchingTest, InvalidAddressAlertInChinese) {
    settleTexts({"zh"});
    launchRemote();
    connectTo("http://");
    EXPECT_EQ(alertTitles(), (Texts{"连接炉边豆舍服务器", "这不是一个地址。"}));
}

TEST_F(ModeSwitchingTest, UseThisMacFromRemoteModeStartsTheLocalServer) {
    // Going local starts a server, so its code has to be there to be found.
    provideProjectCode();
    launchRemote("http://roaster:8765/");
    // Becoming active in remote mode puts a run on the queue, due at 1.0. The switch to local mode
    // has to take it off again, which the last check shows.
    app().applicationDidBecomeActive();
    ASSERT_EQ(fake.queue.pendingDueTimes(), std::vector<double>{1.0}) << "the upload run";
    fake.log.clear();

    fake.application.choose("useThisMac");
    // The server is launched only after the interpreter checks have been answered; without this
    // line the log would end before process.launch.
    answerInterpreterChecks();

    // The stored address goes first, then title and menu change, and the launch comes last. No
    // page is loaded yet, since the first probe of the new server is still waiting on the queue.
    EXPECT_EQ(switchSteps(), (Texts{"defaults.remove serverURL", "window.title 炉边豆舍 Hearthmill",
                                    "menu.useThisMac.checked=1", "menu.connectToServer.checked=0",
                                    "menu.connectToServer.title=Connect to Server…",
                                    "process.launch /usr/bin/python3"}));
    EXPECT_TRUE(keepsInWindow("http://127.0.0.1:8123/"));
    EXPECT_FALSE(keepsInWindow("http://roaster:8765/"));
    EXPECT_EQ(fake.queue.pendingDueTimes(), std::vector<double>{0.0})
        << "only the first probe, no upload run";
}

TEST_F(ModeSwitchingTest, EmptyEntryGoesBackToLocalMode) {
    provideProjectCode();
    launchRemote();
    // An entry of spaces counts as empty. Confirmed with the first button it means this computer,
    // so the key is removed and a local server started, as with useThisMac.
    connectTo("   ");
    answerInterpreterChecks();
    EXPECT_FALSE(fake.defaults.strings.contains("serverURL"));
    EXPECT_EQ(fake.processes.launches.size(), 1u);
    EXPECT_EQ(window().title(), "炉边豆舍 Hearthmill");
    expectMenu(false, "Connect to Server…");
}

TEST_F(ModeSwitchingTest, UseThisMacWhileTheLocalServerRunsStartsNothingAndLoadsNothing) {
    launchLocal();
    fake.log.clear();
    fake.application.choose("useThisMac");
    // The launch itself accounts for one launch and one run; a second of either would mean that
    // the command had started the server anew.
    EXPECT_EQ(fake.processes.launches.size(), 1u);
    EXPECT_EQ(fake.processes.runs.size(), 1u);
    EXPECT_EQ(fake.log.startingWith({"webView.", "child."}), Texts{});
    expectMenu(false, "Connect to Server…");
}

TEST_F(ModeSwitchingTest, ModeCommandsDoNothingWhileTheServerIsBeingStopped) {
    // A child that ignores the request to terminate keeps the stop going for longer than a second,
    // so that the commands scheduled below fall into it.
    fake.processes.childrenIgnoreTerminate = true;
    launchLocal();
    // Scheduled before the switch begins, to run in the middle of the stop. Neither command may
    // open a second dialog, change what is stored or start a server.
    fake.queue.asyncAfter(1.0, [this] {
        fake.application.choose("connectToServer");
        fake.application.choose("useThisMac");
    });
    fake.log.clear();

    connectTo("http://roaster:8765");
    // Five seconds are enough for the stop to end even though the child ignores terminate: the
    // title then names the remote host.
    fake.queue.advance(5);

    EXPECT_EQ(alertTitles(), (Texts{"Connect to a Hearthmill server"}));
    EXPECT_EQ(fake.log.startingWith({"defaults."}),
              (Texts{"defaults.set serverURL=http://roaster:8765",
                     "defaults.set recentServers=[http://roaster:8765]"}));
    EXPECT_EQ(fake.processes.launches.size(), 1u);
    EXPECT_EQ(window().title(), "炉边豆舍 Hearthmill — roaster");
}

TEST_F(ModeSwitchingTest, LaunchingWithAnUnparsableStoredAddressStartsTheLocalServer) {
    provideProjectCode();
    // Despite the helper's name this start ends in local mode, because the stored text names no
    // server. Nothing of it is loaded into the page.
    launchRemote("not an address");
    answerInterpreterChecks();
    EXPECT_EQ(fake.processes.launches.size(), 1u);
    EXPECT_EQ(webView().urlLoads.size(), 0u);
    expectMenu(false, "Connect to Server…");
}

TEST_F(ModeSwitchingTest, StoredAddressWithoutAHostMeansLocalModeAndStaysStored) {
    provideProjectCode();
    // This text can be read as an address but has no host to connect to. The start falls back to
    // local mode without removing or rewriting it.
    launchRemote("file:///srv/page");
    answerInterpreterChecks();
    EXPECT_EQ(fake.processes.launches.size(), 1u);
    EXPECT_EQ(window().title(), "炉边豆舍 Hearthmill");
    expectMenu(false, "Connect to Server…");
    EXPECT_EQ(fake.defaults.strings["serverURL"], "file:///srv/page");
}

TEST_F(ModeSwitchingTest, DialogOffersTheServersConnectedToAndRemembersEachAccepted) {
    // The recent list is put in place after this launch and is still offered, so it is read when
    // the dialog opens and not kept from the start.
    launchRemote("http://a:1/");
    // As outside input: a damaged item is left out, never fatal.
    fake.defaults.arrays["recentServers"] = {"http://a:1/", std::nullopt, "file:///x",
                                             "http://b:2/"};
    connectTo("c:3");
    ASSERT_TRUE(fake.application.alerts.back().textField);
    // These are the suggestions from when the dialog opened, so c:3, accepted in that same dialog,
    // is not among them yet.
    EXPECT_EQ(fake.application.alerts.back().textField->suggestions,
              (Texts{"http://a:1/", "http://b:2/"}));
    EXPECT_EQ(fake.application.alerts.back().textField->initialText, "http://a:1/")
        << "the field keeps its initial text";

    // The list is now c:3, a:1, b:2. Connecting to b:2 moves it to the front instead of adding it
    // twice, which gives b:2, c:3, a:1.
    connectTo("http://b:2/");
    fake.application.choose("connectToServer");
    EXPECT_EQ(fake.application.alerts.back().textField->suggestions,
              (Texts{"http://b:2/", "http://c:3", "http://a:1/"}));

    // Neither an address refused nor a cancelled dialog is remembered.
    connectTo("http://");
    fake.application.answerAlerts({AlertResult{.button = 1, .fieldText = "http://d:4/"}});
    fake.application.choose("connectToServer");
    // The choice before this one takes the cancelling answer. This one opens the dialog again only
    // to read its suggestions.
    fake.application.choose("connectToServer");
    EXPECT_EQ(fake.application.alerts.back().textField->suggestions,
              (Texts{"http://b:2/", "http://c:3", "http://a:1/"}));
}

TEST_F(ModeSwitchingTest, ServerDeletedInTheDialogsListIsForgotten) {
    launchRemote("http://a:1/");
    fake.defaults.arrays["recentServers"] = {"http://a:1/", "http://b:2/", "http://c:3/"};
    fake.application.choose("connectToServer");
    // The field carries a callback for a suggestion that the user deletes. The test calls it in
    // the platform's place, after checking that it is set.
    auto removed = fake.application.alerts.back().textField->suggestionRemoved;
    ASSERT_TRUE(removed);
    // The deletion counts at once, without the dialog being confirmed: the next dialog no longer
    // offers the server.
    removed("http://b:2/");
    fake.application.choose("connectToServer");
    EXPECT_EQ(fake.application.alerts.back().textField->suggestions,
              (Texts{"http://a:1/", "http://c:3/"}));
    EXPECT_EQ(fake.defaults.strings["serverURL"], "http://a:1/") << "the mode stays";
}

}  // namespace
}  // namespace hearthmill::test
