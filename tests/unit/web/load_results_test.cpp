#include "app/GeneratedPage.h"
#include "doubles/ShellTest.h"
#include "web/MessagePage.h"

namespace hearthmill::test {
namespace {

using Texts = std::vector<std::string>;
using platform::LoadErrorKind;

// The message page shares the start page's look.
const std::string pageStart = generatedPageHead("The server could not be reached.") + "<body><div>";

class LoadResultsTest : public ShellTest {
  protected:
    void fail(LoadErrorKind kind) {
        app().didFailNavigation(failed, {.kind = kind, .description = "Could not connect"});
    }
    // The main frame's response is a profile, which becomes a download.
    void profileResponse() {
        EXPECT_EQ(app().decidePolicyForNavigationResponse(
                      failed, {.mimeType = profile, .mainFrame = true, .id = ++responses}),
                  platform::ResponsePolicy::download);
    }

    static constexpr const char* profile = "application/x-artisan-profile";
    static constexpr const char* remote = "http://roaster.local:8765/";
    std::uint64_t responses = 0;

    FakeWebView failed{fake.log, {}};
};

TEST_F(LoadResultsTest, OnlyRealFailuresOfARemoteServerShowTheMessagePage) {
    struct Case {
        const char* name;
        bool remote;
        LoadErrorKind kind;
        bool downloading;
        bool shown;
    };
    const Case cases[] = {
        {"remote, other failure", true, LoadErrorKind::other, false, true},
        {"remote, while downloading", true, LoadErrorKind::other, true, false},
        {"remote, interrupted by a download", true, LoadErrorKind::interruptedByDownload, false,
         false},
        {"remote, cancelled", true, LoadErrorKind::cancelled, false, false},
        {"remote, cancelled while downloading", true, LoadErrorKind::cancelled, true, false},
        {"local, other failure", false, LoadErrorKind::other, false, false},
        {"local, while downloading", false, LoadErrorKind::other, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failed.htmlLoads.clear();
        if (c.remote) {
            fake.defaults.strings["serverURL"] = remote;
        } else {
            fake.defaults.strings.erase("serverURL");
        }
        if (c.downloading) {
            profileResponse();
        }
        fail(c.kind);
        EXPECT_EQ(failed.htmlLoads.size(), c.shown ? 1u : 0u);
        // Whatever this failure was, the download it may have covered is over: the next real
        // failure of a remote server is shown.
        fake.defaults.strings["serverURL"] = remote;
        fail(LoadErrorKind::other);
        EXPECT_EQ(failed.htmlLoads.size(), c.shown ? 2u : 1u);
    }
}

TEST_F(LoadResultsTest, DownloadFlagIsClearedByTheFailureItCovers) {
    fake.defaults.strings["serverURL"] = remote;
    profileResponse();
    fail(LoadErrorKind::other);
    fail(LoadErrorKind::other);
    EXPECT_EQ(failed.htmlLoads.size(), 1u) << "the second failure is a real one";
}

TEST_F(LoadResultsTest, AProfileOfAFrameOrAnEndedDownloadLeavesTheNextFailureShown) {
    struct Case {
        const char* name;
        platform::NavigationResponse response;
        bool downloadEnds;
    };
    const Case cases[] = {
        {"a frame's profile", {.mimeType = profile, .mainFrame = false, .id = 3}, false},
        {"the main frame's profile, its download over",
         {.mimeType = profile, .mainFrame = true, .id = 4},
         true},
    };
    launchRemote();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failed.htmlLoads.clear();
        app().decidePolicyForNavigationResponse(webView(), c.response);
        if (c.downloadEnds) {
            app().downloadDidFinish(webView(), c.response.id, "/t/a.alog");
        }
        // The reload that then fails is a real failure.
        fail(LoadErrorKind::other);
        EXPECT_EQ(failed.htmlLoads.size(), 1u);
    }
}

TEST_F(LoadResultsTest, MessagePageNamesTheAddressAndTheMenuItems) {
    launchRemote("http://Roaster.local:8765/");
    fail(LoadErrorKind::other);
    EXPECT_EQ(failed.htmlLoads,
              Texts{pageStart + "The server could not be reached.<br>http://roaster.local:8765/"
                                "<br><small>Hearthmill menu: Connect to Server… or Use This "
                                "Computer</small></div></body>"});
    EXPECT_EQ(webView().htmlLoads.size(), 1u) << "only the start page in the main view";
}

TEST_F(LoadResultsTest, MessagePageInChinese) {
    settleTexts({"zh-Hans-CN"});
    fake.defaults.strings["serverURL"] = "http://roaster.local:8765/";
    fail(LoadErrorKind::other);
    EXPECT_EQ(failed.htmlLoads,
              Texts{generatedPageHead("连不上服务器。") +
                    "<body><div>连不上服务器。<br>http://roaster.local:8765/<br><small>炉边豆舍菜单"
                    "：连接服务器… 或 使用本机</small></div></body>"});
}

TEST_F(LoadResultsTest, MessagePageEscapesTheAddressAndTheName) {
    settleTexts({"en"}, R"({"AppNameEnglish": "R&D <Lab>"})");
    EXPECT_EQ(messagePage("http://h/<b>?a=1&b='2'\""),
              pageStart +
                  "The server could not be reached.<br>http://h/&lt;b&gt;?a=1&amp;b=&apos;2"
                  "&apos;&quot;<br><small>R&amp;D &lt;Lab&gt; menu: Connect to Server… or "
                  "Use This Computer</small></div></body>");
}

TEST_F(LoadResultsTest, FinishedLoadsScheduleOneUploadASecondAfterTheLastInRemoteModeOnly) {
    app().didFinishNavigation(failed);
    EXPECT_EQ(fake.queue.pendingDueTimes(), std::vector<double>{});

    fake.defaults.strings["serverURL"] = remote;
    app().didFinishNavigation(failed);
    fake.queue.advance(0.5);
    app().didFinishNavigation(failed);
    EXPECT_EQ(fake.queue.pendingDueTimes(), std::vector<double>{1.5});
    fake.queue.advance(1);
    EXPECT_EQ(fake.log.startingWith({"folder.list"}).size(), 1u) << "one upload run";
}

}  // namespace
}  // namespace hearthmill::test
