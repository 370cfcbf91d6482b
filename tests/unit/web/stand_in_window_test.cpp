#include <string>
#include <vector>

#include "doubles/FakeNavigationAction.h"
#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

using Texts = std::vector<std::string>;
using Addresses = std::vector<std::optional<std::string>>;
using platform::NavigationPolicy;

constexpr const char* serverPage = "http://127.0.0.1:8123/tree";

class StandInWindowTest : public ShellTest {
  protected:
    // The local server's page is shown in the window.
    void SetUp() override {
        launchLocal();
        webView().load(serverPage, 60);
    }

    // The page opens a window without an address, in a click of its own or by script.
    platform::StandInView* openBlank(std::optional<std::uint64_t> gesture,
                                     std::optional<std::string> url = std::nullopt) {
        return app().createWebView(webView(), FakeNavigationAction(std::move(url), gesture));
    }

    FakeStandIn& lastStandIn() { return *webView().standIns.back(); }
};

TEST_F(StandInWindowTest, TheFirstAddressOfABlankWindowIsDecidedAsANewWindowsThenItCloses) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> openedByClick;
        std::optional<std::string> address;
        bool loadedInWindow;
        bool handedOver;
    };
    const Case cases[] = {
        {"server page", 1, "http://127.0.0.1:8123/notebooks/Untitled.ipynb", true, false},
        {"server page opened by script", std::nullopt, "http://127.0.0.1:8123/nbconvert/x", true,
         false},
        {"other site", 1, "https://example.com/docs", false, true},
        {"other site opened by script", std::nullopt, "https://example.com/docs", false, false},
        {"mail", 1, "mailto:roaster@example.com", false, true},
        {"same host, other port", 1, "http://127.0.0.1:631/", false, true},
        {"local file", 1, "file:///etc/passwd", false, false},
        {"custom scheme", 1, "hearthmill-tool://run", false, false},
        {"no address", 1, std::nullopt, false, false},
    };
    std::uint64_t presses = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        webView().actionLoads.clear();
        fake.system.openedURLs.clear();
        auto gesture = c.openedByClick ? std::optional(++presses) : std::nullopt;
        ASSERT_NE(openBlank(gesture), nullptr);
        auto& standIn = lastStandIn();
        EXPECT_EQ(standIn.navigate(c.address), NavigationPolicy::cancel) << "never loaded in it";
        EXPECT_FALSE(standIn.open);
        EXPECT_EQ(webView().actionLoads, c.loadedInWindow ? Addresses{c.address} : Addresses{});
        EXPECT_EQ(fake.system.openedURLs, c.handedOver ? Texts{*c.address} : Texts{});
    }
}

TEST_F(StandInWindowTest, ItsEmptyFirstDocumentIsNotItsAddress) {
    ASSERT_NE(openBlank(1, "about:blank"), nullptr)
        << "window.open('about:blank') as window.open('')";
    auto& standIn = lastStandIn();
    EXPECT_EQ(standIn.navigate("about:blank"), NavigationPolicy::allow);
    EXPECT_TRUE(standIn.open);
    standIn.navigate("https://example.com/");
    EXPECT_EQ(fake.system.openedURLs, Texts{"https://example.com/"});
    EXPECT_FALSE(standIn.open);
}

TEST_F(StandInWindowTest, AStandInWithoutAnAddressClosesAfterTenSeconds) {
    openBlank(1);
    auto& standIn = lastStandIn();
    fake.queue.advance(9.9);
    EXPECT_TRUE(standIn.open);
    fake.queue.advance(0.1);
    EXPECT_FALSE(standIn.open);
    // An address the page gives it afterwards leads nowhere.
    EXPECT_EQ(standIn.navigate("https://example.com/late"), NavigationPolicy::cancel);
    standIn.navigate("http://127.0.0.1:8123/late");
    EXPECT_EQ(fake.system.openedURLs, Texts{});
    EXPECT_EQ(webView().actionLoads, Addresses{});
}

TEST_F(StandInWindowTest, ANewBlankWindowReplacesTheOneStillWaiting) {
    openBlank(1);
    auto& first = lastStandIn();
    fake.queue.advance(6);
    openBlank(2);
    auto& second = lastStandIn();
    EXPECT_FALSE(first.open);
    EXPECT_TRUE(second.open);
    EXPECT_EQ(first.navigate("https://example.com/first"), NavigationPolicy::cancel);
    EXPECT_EQ(fake.system.openedURLs, Texts{});
    // The new one has its own ten seconds, unshortened by the first's.
    fake.queue.advance(9);
    EXPECT_TRUE(second.open);
    second.navigate("https://example.com/second");
    EXPECT_EQ(fake.system.openedURLs, Texts{"https://example.com/second"});
}

TEST_F(StandInWindowTest, OneClickHandsOverOneAddressEvenThroughAStandIn) {
    // The click's handler opens a window of another site, then a blank one it moves there too.
    app().createWebView(webView(), FakeNavigationAction("https://example.com/a", std::uint64_t{1}));
    openBlank(1);
    lastStandIn().navigate("https://example.com/b");
    EXPECT_EQ(fake.system.openedURLs, Texts{"https://example.com/a"});
}

TEST_F(StandInWindowTest, OnlyAPageOfTheServerGetsAStandIn) {
    for (const char* shown : {"about:blank", "http://127.0.0.1:9999/", "https://example.com/"}) {
        SCOPED_TRACE(shown);
        webView().load(shown, 60);
        EXPECT_EQ(openBlank(1), nullptr);
    }
    EXPECT_TRUE(webView().standIns.empty());
}

}  // namespace
}  // namespace hearthmill::test
