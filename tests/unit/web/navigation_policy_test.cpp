#include "doubles/FakeNavigationAction.h"
#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

using Texts = std::vector<std::string>;
using platform::NavigationPolicy;

class NavigationPolicyTest : public ShellTest {
  protected:
    NavigationPolicy decide(const std::optional<std::string>& url) {
        return app().decidePolicyForNavigationAction(view, FakeNavigationAction(url));
    }

    FakeWebView view{fake.log, {}};
};

TEST_F(NavigationPolicyTest, PagesOfTheAllowedHostStayAndOnlyWebAndMailAddressesGoOutside) {
    struct Case {
        const char* name;
        std::string allowedHost;
        std::optional<std::string> url;
        NavigationPolicy policy;
        bool opened;
    };
    const Case cases[] = {
        {"same host and port", "127.0.0.1", "http://127.0.0.1:8123/roasts", NavigationPolicy::allow,
         false},
        {"same host, other port", "127.0.0.1", "http://127.0.0.1:9999/", NavigationPolicy::allow,
         false},
        {"same host, https", "roaster.local", "https://roaster.local/x", NavigationPolicy::allow,
         false},
        {"other letter case", "mymac.local", "http://MyMac.local:8765/", NavigationPolicy::cancel,
         true},
        {"another name of this machine", "127.0.0.1", "http://localhost:8123/",
         NavigationPolicy::cancel, true},
        {"allowed host only as user information", "127.0.0.1", "http://127.0.0.1@evil.example/",
         NavigationPolicy::cancel, true},
        {"sub-frame on another host", "127.0.0.1", "https://ads.example.net/frame.html",
         NavigationPolicy::cancel, true},
        {"mail", "127.0.0.1", "mailto:roaster@example.com", NavigationPolicy::cancel, true},
        {"generated page", "127.0.0.1", "about:blank", NavigationPolicy::allow, false},
        {"empty frame document", "roaster.local", "about:srcdoc", NavigationPolicy::allow, false},
        {"data", "127.0.0.1", "data:text/html,<b>hi</b>", NavigationPolicy::cancel, false},
        {"blob", "127.0.0.1", "blob:http://127.0.0.1:8123/0b7c", NavigationPolicy::cancel, false},
        {"local file", "127.0.0.1", "file:///etc/passwd", NavigationPolicy::cancel, false},
        {"script", "127.0.0.1", "javascript:alert(1)", NavigationPolicy::cancel, false},
        {"custom scheme", "127.0.0.1", "hearthmill-tool://run/now", NavigationPolicy::cancel,
         false},
        {"no address", "127.0.0.1", std::nullopt, NavigationPolicy::cancel, false},
        {"not an address", "127.0.0.1", "::", NavigationPolicy::cancel, false},
        {"host-less server address", "", "file:///srv/page", NavigationPolicy::cancel, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.system.openedURLs.clear();
        app().allowedHost = c.allowedHost;
        EXPECT_EQ(decide(c.url), c.policy);
        EXPECT_EQ(fake.system.openedURLs, c.opened ? Texts{*c.url} : Texts{});
    }
    EXPECT_TRUE(view.urlLoads.empty());
    EXPECT_TRUE(view.actionLoads.empty());
}

TEST_F(NavigationPolicyTest, OpenedAddressIsExactlyTheRequestedOne) {
    // Escapes in the query carry meaning: decoding "%2B" or "%26" changes the request.
    for (const char* url : {"https://example.com/search?q=b%2Bc",
                            "https://example.com/login?next=https%3A%2F%2Fx.org%2F%3Fa%3D1%26b%3D2",
                            "https://example.com/files/a%2Fb"}) {
        SCOPED_TRACE(url);
        fake.system.openedURLs.clear();
        EXPECT_EQ(decide(url), NavigationPolicy::cancel);
        EXPECT_EQ(fake.system.openedURLs, Texts{url});
    }
}

TEST_F(NavigationPolicyTest, DecisionsFollowTheHostShownNow) {
    launchRemote("http://roaster.local:8765/");
    EXPECT_EQ(decide("http://roaster.local:8765/beans"), NavigationPolicy::allow);
    EXPECT_EQ(decide("http://127.0.0.1:8123/"), NavigationPolicy::cancel);
    EXPECT_EQ(fake.system.openedURLs, Texts{"http://127.0.0.1:8123/"});
}

TEST_F(NavigationPolicyTest, NewWindowRequestsReplaceThePageOrGoOutside) {
    struct Case {
        const char* name;
        std::optional<std::string> url;
        bool loadedHere;
        bool opened;
    };
    const Case cases[] = {
        {"same host", "http://127.0.0.1:8123/label?id=3", true, false},
        {"same host, other port", "http://127.0.0.1:1/", true, false},
        {"other host", "https://example.com/", false, true},
        {"mail", "mailto:roaster@example.com", false, true},
        {"local file", "file:///etc/passwd", false, false},
        {"generated page", "about:blank", false, false},
        {"no address", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWebView asking{fake.log, {}};
        fake.system.openedURLs.clear();
        app().createWebView(asking, FakeNavigationAction(c.url));
        EXPECT_EQ(asking.actionLoads, c.loadedHere ? std::vector<std::optional<std::string>>{c.url}
                                                   : std::vector<std::optional<std::string>>{});
        EXPECT_TRUE(asking.urlLoads.empty());
        EXPECT_EQ(fake.system.openedURLs, c.opened ? Texts{*c.url} : Texts{});
    }
}

}  // namespace
}  // namespace hearthmill::test
