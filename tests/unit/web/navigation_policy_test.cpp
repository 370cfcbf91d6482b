#include <cctype>
#include <ostream>

#include "doubles/FakeNavigationAction.h"
#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

using Texts = std::vector<std::string>;
using Addresses = std::vector<std::optional<std::string>>;
using platform::NavigationPolicy;

// Each case of a table stands for its own click, unless it has no gesture at all.
constexpr bool clicked = true;
constexpr bool script = false;

// What the shell shows before a navigation: nothing yet, the local server (on the fake's port
// 8123) or a remote address.
constexpr const char* nothingShown = "";
constexpr const char* localServer = "local";

class NavigationPolicyTest : public ShellTest {
  protected:
    // Launches showing the server; a remote address stays as the user stored it.
    void showing(const std::string& server) {
        if (server == localServer) {
            launchLocal();
        } else if (server != nothingShown) {
            launchRemote(server);
            ASSERT_EQ(webView().urlLoads.size(), 1u) << server;
        }
    }

    NavigationPolicy decide(const std::optional<std::string>& url,
                            std::optional<std::uint64_t> gesture) {
        return app().decidePolicyForNavigationAction(view, FakeNavigationAction(url, gesture));
    }
    // A navigation of a new click.
    NavigationPolicy click(const std::optional<std::string>& url) { return decide(url, ++presses); }

    FakeWebView view{fake.log, {}};
    std::uint64_t presses = 0;
};

struct OriginCase {
    const char* name;
    std::string shown;
    std::optional<std::string> url;
    bool byUser;
    NavigationPolicy policy;
    bool opened;
};

const std::string local = localServer;
const OriginCase originCases[] = {
    {"same origin", local, "http://127.0.0.1:8123/roasts", clicked, NavigationPolicy::allow, false},
    {"same origin by script", local, "http://127.0.0.1:8123/", script, NavigationPolicy::allow,
     false},
    {"same host, other port", local, "http://127.0.0.1:631/printers", clicked,
     NavigationPolicy::cancel, true},
    {"same host, other port by script", local, "http://127.0.0.1:9999/", script,
     NavigationPolicy::cancel, false},
    {"default port left out", "http://roaster.local/", "http://roaster.local/x", clicked,
     NavigationPolicy::allow, false},
    {"default port written", "https://roaster.local/", "https://roaster.local:443/x", clicked,
     NavigationPolicy::allow, false},
    {"same host, other scheme", "http://roaster.local/", "https://roaster.local/", clicked,
     NavigationPolicy::cancel, true},
    {"same host and port, other scheme", "http://roaster.local:8765/",
     "https://roaster.local:8765/", clicked, NavigationPolicy::cancel, true},
    {"IPv6 loopback", "http://[::1]:8123/", "http://[::1]:8123/beans", clicked,
     NavigationPolicy::allow, false},
    {"other letter case", "http://MyMac.local:8765/", "http://MyMac.local:8765/", clicked,
     NavigationPolicy::cancel, true},
    {"another name of this machine", local, "http://localhost:8123/", clicked,
     NavigationPolicy::cancel, true},
    {"server only as user information", local, "http://127.0.0.1:8123@evil.example/", clicked,
     NavigationPolicy::cancel, true},
    {"no server shown yet", nothingShown, "http://127.0.0.1:8123/", clicked,
     NavigationPolicy::cancel, true},
    {"link to another site", local, "https://example.com/beans", clicked, NavigationPolicy::cancel,
     true},
    {"script moves to another site", local, "https://example.com/beans", script,
     NavigationPolicy::cancel, false},
    {"sub-frame on another host", local, "https://ads.example.net/frame.html", script,
     NavigationPolicy::cancel, false},
    {"mail", local, "mailto:roaster@example.com", clicked, NavigationPolicy::cancel, true},
    {"mail by script", local, "mailto:roaster@example.com", script, NavigationPolicy::cancel,
     false},
    {"generated page", local, "about:blank", script, NavigationPolicy::allow, false},
    {"empty frame document", local, "about:srcdoc", script, NavigationPolicy::allow, false},
    {"data", local, "data:text/html,<b>hi</b>", clicked, NavigationPolicy::cancel, false},
    {"blob", local, "blob:http://127.0.0.1:8123/0b7c", clicked, NavigationPolicy::cancel, false},
    {"local file", local, "file:///etc/passwd", clicked, NavigationPolicy::cancel, false},
    {"script address", local, "javascript:alert(1)", clicked, NavigationPolicy::cancel, false},
    {"custom scheme", local, "hearthmill-tool://run/now", clicked, NavigationPolicy::cancel, false},
    {"no address", local, std::nullopt, clicked, NavigationPolicy::cancel, false},
    {"not an address", local, "::", clicked, NavigationPolicy::cancel, false},
    {"read but not printable back", local, "t:/.//x", clicked, NavigationPolicy::cancel, false},
    {"web address read but not printable back", local, "http:/..//x", clicked,
     NavigationPolicy::cancel, false},
    {"host-less server address", nothingShown, "file:///srv/page", clicked,
     NavigationPolicy::cancel, false},
};

void PrintTo(const OriginCase& c, std::ostream* out) {
    *out << c.name;
}

// Each case in a shell of its own, showing the case's server.
class OriginPolicyTest : public NavigationPolicyTest,
                         public ::testing::WithParamInterface<OriginCase> {};

TEST_P(OriginPolicyTest, PagesOfTheServersOriginStayAndOnlyClickedWebAndMailAddressesGoOut) {
    const auto& c = GetParam();
    showing(c.shown);
    EXPECT_EQ(c.byUser ? click(c.url) : decide(c.url, std::nullopt), c.policy);
    EXPECT_EQ(fake.system.openedURLs, c.opened ? Texts{*c.url} : Texts{});
    EXPECT_TRUE(view.urlLoads.empty());
    EXPECT_TRUE(view.actionLoads.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, OriginPolicyTest, ::testing::ValuesIn(originCases),
                         [](const ::testing::TestParamInfo<OriginCase>& info) {
                             std::string name = info.param.name;
                             for (char& letter : name) {
                                 letter = std::isalnum(static_cast<unsigned char>(letter)) ? letter
                                                                                           : '_';
                             }
                             return name;
                         });

TEST_F(NavigationPolicyTest, EachClickOrKeyPressHandsOverOneAddressAtMost) {
    launchRemote("http://roaster.local:8765/");
    // A page that moves itself elsewhere by script, again and again, hands over nothing.
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(decide("https://example.com/" + std::to_string(i), std::nullopt),
                  NavigationPolicy::cancel);
    }
    EXPECT_EQ(fake.system.openedURLs, Texts{});

    // One click whose handler opens a thousand windows, and frames, of other sites.
    for (int i = 0; i < 1000; ++i) {
        app().createWebView(view, FakeNavigationAction("https://example.com/w" + std::to_string(i),
                                                       std::uint64_t{1}));
        decide("mailto:x" + std::to_string(i) + "@example.com", std::uint64_t{1});
    }
    EXPECT_EQ(fake.system.openedURLs, Texts{"https://example.com/w0"});

    // A navigation within the server does not use the press up.
    EXPECT_EQ(decide("http://roaster.local:8765/beans", std::uint64_t{2}), NavigationPolicy::allow);
    decide("https://example.com/next", std::uint64_t{2});
    // A late action of an earlier press hands over nothing.
    decide("https://example.com/late", std::uint64_t{1});
    EXPECT_EQ(fake.system.openedURLs,
              (Texts{"https://example.com/w0", "https://example.com/next"}));
}

TEST_F(NavigationPolicyTest, OpenedAddressIsExactlyTheRequestedOne) {
    // Escapes in the query carry meaning: decoding "%2B" or "%26" changes the request.
    for (const char* url : {"https://example.com/search?q=b%2Bc",
                            "https://example.com/login?next=https%3A%2F%2Fx.org%2F%3Fa%3D1%26b%3D2",
                            "https://example.com/files/a%2Fb"}) {
        SCOPED_TRACE(url);
        fake.system.openedURLs.clear();
        EXPECT_EQ(click(url), NavigationPolicy::cancel);
        EXPECT_EQ(fake.system.openedURLs, Texts{url});
    }
}

TEST_F(NavigationPolicyTest, DecisionsFollowTheServerShownNow) {
    launchLocal();
    EXPECT_EQ(click("http://127.0.0.1:8123/"), NavigationPolicy::allow);
    fake.application.answerAlerts({{.button = 0, .fieldText = "http://roaster.local:8765/"}});
    fake.application.choose("connectToServer");
    // The remote server is shown once the local one has ended.
    ASSERT_TRUE(
        fake.queue.runUntil([this] { return window().title().ends_with("roaster.local"); }));
    EXPECT_EQ(click("http://roaster.local:8765/beans"), NavigationPolicy::allow);
    EXPECT_EQ(click("http://roaster.local:8766/beans"), NavigationPolicy::cancel);
    EXPECT_EQ(click("http://127.0.0.1:8123/"), NavigationPolicy::cancel);
    EXPECT_EQ(fake.system.openedURLs,
              (Texts{"http://roaster.local:8766/beans", "http://127.0.0.1:8123/"}));
}

TEST_F(NavigationPolicyTest, NewWindowRequestsReplaceThePageOrGoOutside) {
    struct Case {
        const char* name;
        std::optional<std::string> url;
        bool byUser;
        bool loadedHere;
        bool opened;
    };
    const Case cases[] = {
        {"same origin", "http://127.0.0.1:8123/label?id=3", clicked, true, false},
        {"same origin by script", "http://127.0.0.1:8123/label?id=4", script, true, false},
        {"same host, other port", "http://127.0.0.1:1/", clicked, false, true},
        {"other host", "https://example.com/", clicked, false, true},
        {"other host by script", "https://example.com/", script, false, false},
        {"mail", "mailto:roaster@example.com", clicked, false, true},
        {"local file", "file:///etc/passwd", clicked, false, false},
        {"generated page", "about:blank", clicked, false, false},
        {"no address", std::nullopt, clicked, false, false},
        {"read but not printable back", "t:/.//x", clicked, false, false},
    };
    launchLocal();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWebView asking{fake.log, {}};
        fake.system.openedURLs.clear();
        auto gesture = c.byUser ? std::optional(++presses) : std::nullopt;
        app().createWebView(asking, FakeNavigationAction(c.url, gesture));
        EXPECT_EQ(asking.actionLoads, c.loadedHere ? Addresses{c.url} : Addresses{});
        EXPECT_TRUE(asking.urlLoads.empty());
        EXPECT_EQ(fake.system.openedURLs, c.opened ? Texts{*c.url} : Texts{});
    }
}

}  // namespace
}  // namespace hearthmill::test
