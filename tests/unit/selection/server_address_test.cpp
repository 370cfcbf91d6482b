#include "doubles/ShellTest.h"
#include "selection/AddressEntry.h"

namespace hearthmill::test {
namespace {

class ServerAddressTest : public ShellTest {};

TEST_F(ServerAddressTest, AbsentOrUnparsableTextMeansLocalMode) {
    EXPECT_EQ(app().serverURL(), std::nullopt);
    for (const char* stored : {"", "not an address", "192.168.1.20:8765"}) {
        SCOPED_TRACE(stored);
        fake.defaults.strings["serverURL"] = stored;
        EXPECT_EQ(app().serverURL(), std::nullopt);
    }
}

TEST_F(ServerAddressTest, OnlyAWebAddressWithAHostIsAServerAndOtherTextsStayStored) {
    for (const char* stored :
         {"javascript:alert(1)", "file:///etc/passwd", "about:blank", "data:text/html,<b>x</b>",
          "roaster-app://open", "ftp://roaster/", "http://roaster%208765/", "http://",
          "https:///overview", "mailto:roaster@example.org"}) {
        SCOPED_TRACE(stored);
        fake.defaults.strings["serverURL"] = stored;
        EXPECT_EQ(app().serverURL(), std::nullopt);
    }
    provideProjectCode();
    launch();
    answerInterpreterChecks();
    EXPECT_EQ(fake.processes.children.size(), 1u) << "local mode";
    EXPECT_EQ(fake.defaults.strings["serverURL"], "mailto:roaster@example.org");
    EXPECT_FALSE(fake.log.contains("defaults.remove serverURL"));
    EXPECT_TRUE(webView().urlLoads.empty()) << "nothing of the stored text loaded";
}

// GLib reads these but cannot print them back; a start with one stored is a start in local
// mode, and the stored text is left alone like any other non-address.
TEST_F(ServerAddressTest, StoredAddressThatCannotBePrintedBackStartsInLocalMode) {
    for (const char* stored : {"http:/..//x", "t:/.//x", "t:/..//?://"}) {
        SCOPED_TRACE(stored);
        FakePlatform platform;
        platform.provideProjectCode(projectFolder);
        platform.defaults.strings["serverURL"] = stored;
        auto state = platform.makeDelegate();
        EXPECT_EQ(state->serverURL(), std::nullopt);
        state->applicationDidFinishLaunching();
        platform.queue.runUntil(
            [&] { return platform.processes.runsAnswered == platform.processes.runs.size(); });
        EXPECT_EQ(platform.processes.children.size(), 1u) << "local mode";
        EXPECT_EQ(platform.defaults.strings["serverURL"], stored);
    }
}

TEST_F(ServerAddressTest, StoredAddressIsReadInTheFormTheEngineLoads) {
    struct Case {
        const char* stored;
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {"http://127.0.0.5.:8765", "http://127.0.0.5:8765"},
        {"http://0x7f.0.0.5:8765", "http://127.0.0.5:8765"},
        {"http://2130706437:8765", "http://127.0.0.5:8765"},
        {"http://[::ffff:127.0.0.5]:8765", "http://[::ffff:7f00:5]:8765"},
        {"http://1.2.3.256:8765", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        fake.defaults.strings["serverURL"] = c.stored;
        auto url = app().serverURL();
        EXPECT_EQ(url ? std::optional(url->absoluteString()) : std::nullopt, c.address);
    }
}

TEST_F(ServerAddressTest, StoredAddressIsReadNormalised) {
    fake.defaults.strings["serverURL"] = "http://MyMac.local:8765";
    auto url = app().serverURL();
    ASSERT_TRUE(url);
    EXPECT_EQ(url->host(), "mymac.local");
    EXPECT_EQ(url->absoluteString(), "http://mymac.local:8765");

    fake.defaults.strings["serverURL"] = "HTTPS://Roaster.LAN/Beans?Tab=Roasts";
    EXPECT_EQ(app().serverURL()->absoluteString(), "https://roaster.lan/Beans?Tab=Roasts");
}

TEST_F(ServerAddressTest, WrittenAddressReadsBackAndNothingRemovesTheKey) {
    auto url = Url::parseNormalised("http://roaster:8765/");
    app().setServerURL(url);
    EXPECT_EQ(fake.defaults.strings["serverURL"], "http://roaster:8765/");
    EXPECT_EQ(app().serverURL(), url);

    app().setServerURL(std::nullopt);
    EXPECT_FALSE(fake.defaults.strings.contains("serverURL"));
    EXPECT_EQ(app().serverURL(), std::nullopt);
    EXPECT_TRUE(fake.log.contains("defaults.remove serverURL"));
}

TEST(AddressEntryTest, TrimmedGivenASchemeWhenItHasNoneAndNormalised) {
    struct Case {
        const char* entry;
        std::optional<std::string> address;
        bool empty;
    };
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
        bool empty = !c.empty;
        auto url = addressFromEntry(c.entry, empty);
        EXPECT_EQ(empty, c.empty);
        EXPECT_EQ(url ? std::optional(url->absoluteString()) : std::nullopt, c.address);
    }
}

}  // namespace
}  // namespace hearthmill::test
