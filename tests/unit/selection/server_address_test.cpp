/*
 * Checks which texts name a server, both for the stored setting and for an entry typed into the
 * dialog. Tables of texts go straight to addressFromSetting and addressFromEntry, which return a
 * normalised address or none; the entry reader also trims, adds a missing scheme and reports
 * whether the entry was empty. Further tests start the shell to show the same rules at work, where
 * a stored text that names no server means local mode. One list of such texts serves both the
 * direct check and the start.
 */
#include "doubles/ShellTest.h"
#include "selection/AddressEntry.h"

namespace hearthmill::test {
namespace {

// A suite for the tests that start the shell; the tables that only call a function use plain TEST.
class ServerAddressTest : public ShellTest {};

// The stored texts that name no server: an address of another kind, or text GLib reads but
// cannot print back.
const char* const notServers[] = {"",
                                  "not an address",
                                  "192.168.1.20:8765",
                                  "javascript:alert(1)",
                                  "file:///etc/passwd",
                                  "about:blank",
                                  "data:text/html,<b>x</b>",
                                  "roaster-app://open",
                                  "ftp://roaster/",
                                  "http://roaster%208765/",
                                  "http://",
                                  "https:///overview",
                                  "mailto:roaster@example.org",
                                  "http:/..//x",
                                  "t:/.//x",
                                  "t:/..//?://"};

TEST(ServerSettingTest, OnlyAWebAddressWithAHostIsAServer) {
    for (const char* stored : notServers) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(addressFromSetting(stored), std::nullopt);
    }
}

TEST(ServerSettingTest, StoredAddressIsReadNormalisedInTheFormTheEngineLoads) {
    struct Case {
        const char* stored;
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {"http://MyMac.local:8765", "http://mymac.local:8765"},
        {"HTTPS://Roaster.LAN/Beans?Tab=Roasts", "https://roaster.lan/Beans?Tab=Roasts"},
        {"http://127.0.0.5.:8765", "http://127.0.0.5:8765"},
        {"http://0x7f.0.0.5:8765", "http://127.0.0.5:8765"},
        {"http://2130706437:8765", "http://127.0.0.5:8765"},
        {"http://[::ffff:127.0.0.5]:8765", "http://[::ffff:7f00:5]:8765"},
        {"http://1.2.3.256:8765", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto url = addressFromSetting(c.stored);
        EXPECT_EQ(url ? std::optional(url->absoluteString()) : std::nullopt, c.address);
    }
}

// A start with anything but a server address stored, or none, is a start in local mode, and
// the stored text is left as it is.
TEST_F(ServerAddressTest, StartWithoutAServerAddressStoredIsLocalAndLeavesTheTextAlone) {
    std::vector<std::optional<std::string>> stored(std::begin(notServers), std::end(notServers));
    // An absent key is a case of its own, distinct from the empty text in the list above.
    stored.emplace_back(std::nullopt);
    for (const auto& text : stored) {
        SCOPED_TRACE(text.value_or("(none)"));
        FakePlatform platform;
        platform.provideProjectCode(projectFolder);
        if (text) {
            platform.defaults.strings["serverURL"] = *text;
        }
        auto state = platform.makeDelegate();
        state->applicationDidFinishLaunching();
        // The server is launched only after the interpreter checks, so the queue runs until every
        // run issued has been answered; counting the children earlier could find none.
        platform.queue.runUntil(
            [&] { return platform.processes.runsAnswered == platform.processes.runs.size(); });
        EXPECT_EQ(platform.processes.children.size(), 1u) << "local mode";
        EXPECT_EQ(platform.defaults.strings.contains("serverURL"), text.has_value());
        // Reading with [] would add a missing key, so contains() is asked first and the value is
        // read only where a text was stored.
        if (text) {
            EXPECT_EQ(platform.defaults.strings["serverURL"], *text);
        }
        EXPECT_FALSE(platform.log.contains("defaults.remove serverURL"));
        EXPECT_TRUE(platform.application.webView->urlLoads.empty())
            << "nothing of the stored text loaded";
    }
}

TEST_F(ServerAddressTest, StoredAddressIsShownNormalised) {
    launchRemote("http://MyMac.local:8765");
    // There is exactly one load, already in the normalised form. The title takes the host alone,
    // without the port.
    EXPECT_EQ(webView().urlLoads,
              (std::vector<std::pair<std::string, double>>{{"http://mymac.local:8765", 60}}));
    EXPECT_EQ(window().title(), "炉边豆舍 Hearthmill — mymac.local");
    EXPECT_TRUE(fake.processes.runs.empty()) << "no local server";
}

TEST_F(ServerAddressTest, ChosenAddressReadsBackAndOnlyThisComputerRemovesTheKey) {
    provideProjectCode();
    launchRemote("http://a:1/");
    fake.application.answerAlerts({{.button = 0, .fieldText = "http://roaster:8765/"}});
    fake.application.choose("connectToServer");
    EXPECT_EQ(fake.defaults.strings["serverURL"], "http://roaster:8765/");
    // Opened a second time only to see what the field starts with, which has to be the address
    // just stored.
    fake.application.choose("connectToServer");
    ASSERT_EQ(fake.application.alerts.size(), 2u);
    ASSERT_TRUE(fake.application.alerts[1].textField);
    EXPECT_EQ(fake.application.alerts[1].textField->initialText, "http://roaster:8765/");
    // Changing from one server to another overwrites the key; it must not be removed on the way.
    EXPECT_FALSE(fake.log.contains("defaults.remove serverURL"));

    // No local server has to be stopped first, so the key is gone as soon as this returns, and the
    // next dialog starts with an empty field.
    fake.application.choose("useThisMac");
    EXPECT_FALSE(fake.defaults.strings.contains("serverURL"));
    EXPECT_TRUE(fake.log.contains("defaults.remove serverURL"));
    fake.application.choose("connectToServer");
    ASSERT_EQ(fake.application.alerts.size(), 3u);
    EXPECT_EQ(fake.application.alerts[2].textField->initialText, "");
}

TEST(AddressEntryTest, TrimmedGivenASchemeWhenItHasNoneAndNormalised) {
    struct Case {
        const char* entry;
        std::optional<std::string> address;
        // Tells the two results without an address apart: true means nothing was entered, which
        // the dialog takes as this computer, and false means a text that is refused with an alert.
        bool empty;
    };
    // Trimming covers more than ASCII, such as the ideographic space U+3000, the no-break space
    // U+00A0 and the line separator U+2028. A host with other letters is turned into its ASCII
    // form, so bücher becomes xn--bcher-kva. In host:port the part after the colon is no number,
    // so it is no port. The host roaster.09 ends in a numeric part and therefore has to be an IPv4
    // address, which it is not.
    const Case cases[] = {
        {"  host:8765\n", "http://host:8765", false},
        {"\thttps://x \r\n", "https://x", false},
        // Only a web address can name a server, with a host name or an IP literal as host.
        {"ftp://x", std::nullopt, false},
        {"roaster 8765", std::nullopt, false},
        {"http://roaster%208765/", std::nullopt, false},
        {"http://ro<aster>/", std::nullopt, false},
        {"[::1]:8765", "http://[::1]:8765", false},
        {"bücher.example:8765", "http://xn--bcher-kva.example:8765", false},
        {"roaster_2.local", "http://roaster_2.local", false},
        {"MyMac.Local:8765", "http://mymac.local:8765", false},
        {"192.168.1.20:8765/overview?tab=roasts", "http://192.168.1.20:8765/overview?tab=roasts",
         false},
        {"\u3000roaster:8765\u00a0", "http://roaster:8765", false},
        {"   ", std::nullopt, true},
        {" \u3000\u2028 ", std::nullopt, true},
        {"", std::nullopt, true},
        {"http://", std::nullopt, false},
        {"file:///etc", std::nullopt, false},
        {"host:port", std::nullopt, false},
        // Read by GLib but not printable back.
        {"t:/..//?://", std::nullopt, false},
        // Stored in the form the engine loads, so that the page it shows is the server's.
        {"127.0.0.5.:8765", "http://127.0.0.5:8765", false},
        {"http://0x7f.0.0.5:8765", "http://127.0.0.5:8765", false},
        {"2130706437:8765", "http://127.0.0.5:8765", false},
        {"[::ffff:127.0.0.5]:8765", "http://[::ffff:7f00:5]:8765", false},
        {"http://1.2.3.256:8765", std::nullopt, false},
        {"roaster.09:8765", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // Starts as the opposite of what is expected, so that a call which leaves the flag unset
        // fails the check.
        bool empty = !c.empty;
        auto url = addressFromEntry(c.entry, empty);
        EXPECT_EQ(empty, c.empty);
        EXPECT_EQ(url ? std::optional(url->absoluteString()) : std::nullopt, c.address);
    }
}

}  // namespace
}  // namespace hearthmill::test
