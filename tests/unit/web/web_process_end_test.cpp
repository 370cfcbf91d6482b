/*
 * Checks what happens when a page's web process ends: the page is reloaded, but a third end in
 * under a minute loads a generated page with a message instead. The tests stage each end by
 * advancing a fake queue and then calling webProcessDidTerminate, so the time limit is met without
 * real waiting. The fake view shows the outcome: reloadCount for reloads, htmlLoads for generated
 * pages.
 */
#include "app/GeneratedPage.h"
#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

using Texts = std::vector<std::string>;

const std::string pageStart = generatedPageHead("The page stopped working.") + "<body><div>";

class WebProcessEndTest : public ShellTest {
  protected:
    void SetUp() override { view.load("http://roaster.local:8765/overview", 60); }

    // The web process ends after the given seconds.
    void endAfter(double seconds) {
        fake.queue.advance(seconds);
        app().webProcessDidTerminate(view);
    }

    FakeWebView view{fake.log, {}};
};

TEST_F(WebProcessEndTest, PageIsBroughtBackUntilItsProcessEndsThreeTimesWithinAMinute) {
    struct Case {
        const char* name;
        // Seconds from one end to the next, not from the start: {0, 10, 49.9} means ends at 0, 10
        // and 59.9.
        std::vector<double> gaps;
        int reloads;
        bool stopped;
    };
    // The limit excludes the full minute: a third end at 59.9 stops the page, one at 60 still
    // reloads it. In the last row the end at 0 no longer counts by 61, so 61 and 62 reload and 63
    // stops.
    const Case cases[] = {
        {"once", {0}, 1, false},
        {"twice", {0, 10}, 2, false},
        {"three times within a minute", {0, 10, 49.9}, 2, true},
        {"three times over a minute", {0, 30, 30}, 3, false},
        {"three within a minute after a quiet one", {0, 61, 1, 1}, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new platform and delegate for each case keep earlier ends out of its count.
        FakePlatform platform;
        auto state = platform.makeDelegate();
        FakeWebView crashing{platform.log, {}};
        crashing.load("http://roaster.local:8765/overview", 60);
        for (double gap : c.gaps) {
            platform.queue.advance(gap);
            state->webProcessDidTerminate(crashing);
        }
        EXPECT_EQ(crashing.reloadCount, c.reloads);
        EXPECT_EQ(crashing.htmlLoads.size(), c.stopped ? 1u : 0u);
    }
}

TEST_F(WebProcessEndTest, StoppedPageNamesThePageAndTheMenuItemsAndTheCountStartsAgain) {
    endAfter(0);
    endAfter(1);
    endAfter(1);
    EXPECT_EQ(view.htmlLoads,
              Texts{pageStart + "The page stopped working.<br>http://roaster.local:8765/overview"
                                "<br><small>Hearthmill menu: Connect to Server… or Use This "
                                "Computer</small></div></body>"});
    // The stopped page itself is generated: brought back as it is, twice, before it is made anew.
    endAfter(1);
    endAfter(1);
    // Two reloads before the first stop and two after; a count that carried on would have stopped
    // again at once.
    EXPECT_EQ(view.reloadCount, 4);
    endAfter(1);
    EXPECT_EQ(view.htmlLoads.size(), 2u);
    EXPECT_EQ(view.htmlLoads[1],
              pageStart +
                  "The page stopped working.<br><small>Hearthmill menu: Connect to "
                  "Server… or Use This Computer</small></div></body>")
        << "a generated page has no address to name";
}

TEST_F(WebProcessEndTest, StoppedPageInChinese) {
    settleTexts({"zh-Hans-CN"});
    endAfter(0);
    endAfter(0);
    endAfter(0);
    EXPECT_EQ(view.htmlLoads, Texts{generatedPageHead("页面停止工作了。") +
                                    "<body><div>页面停止工作了。<br>http://roaster.local:8765/"
                                    "overview<br><small>炉边豆舍菜单：连接服务器… "
                                    "或 使用本机</small></div></body>"});
}

}  // namespace
}  // namespace hearthmill::test
