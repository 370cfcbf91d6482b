/*
 * Checks what the shell does when a page load fails or finishes. Failures are reported on a
 * separate fake view, so the message pages loaded there can be counted apart from the main view's
 * own pages. Whether such a page appears depends on the stored server address, the kind of error
 * and a download that may be under way. Further tests compare the page's HTML, with its language,
 * escaping and retry line, and the last one follows the upload scheduled after a finished load.
 */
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
        // Asking for the policy is also what marks a download as under way, so the tests call this
        // for its effect on the next failure as much as for the answer.
        EXPECT_EQ(app().decidePolicyForNavigationResponse(
                      failed, {.mimeType = profile, .mainFrame = true, .id = ++responses}),
                  platform::ResponsePolicy::download);
    }

    static constexpr const char* profile = "application/x-artisan-profile";
    static constexpr const char* remote = "http://roaster.local:8765/";
    std::uint64_t responses = 0;

    // The page begins as expected and ends with the countdown's script.
    static void expectPage(const std::string& page, const std::string& start) {
        // substr stops at the end of the page, so a page that is too short fails the comparison
        // and does not throw.
        EXPECT_EQ(page.substr(0, start.size()), start);
        EXPECT_TRUE(page.ends_with("</script></div></body>")) << page;
    }

    FakeWebView failed{fake.log, {}};
};

TEST_F(LoadResultsTest, OnlyRealFailuresOfARemoteServerShowTheMessagePage) {
    // The message page needs three things together: a remote server, an error of kind other, and
    // no download under way. The cases that show nothing each lack at least one of them.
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
        // The view is shared by the cases, so the pages of the previous one are dropped before
        // counting.
        failed.htmlLoads.clear();
        if (c.remote) {
            // The stored address alone makes this remote mode; the app is not launched in this
            // test.
            fake.defaults.strings["serverURL"] = remote;
        } else {
            // Each round leaves an address behind for its second failure, so a local case has to
            // remove it.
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
        // One page more than before: 2 in total where the first failure was shown, 1 where it was
        // not.
        EXPECT_EQ(failed.htmlLoads.size(), c.shown ? 2u : 1u);
    }
}

TEST_F(LoadResultsTest, DownloadFlagIsClearedByTheFailureItCovers) {
    fake.defaults.strings["serverURL"] = remote;
    profileResponse();
    // This failure is taken as the download's doing and uses up the mark, so the one after it
    // counts.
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
        // The ids are given in the table here, because the helper would always send a main frame's
        // response.
        app().decidePolicyForNavigationResponse(webView(), c.response);
        if (c.downloadEnds) {
            // The finish carries the id of its response and ends the download before a failure has
            // used up the mark. Were the mark to stay, the next real failure would be hidden.
            app().downloadDidFinish(webView(), c.response.id, "/t/a.alog");
        }
        // The reload that then fails is a real failure.
        fail(LoadErrorKind::other);
        EXPECT_EQ(failed.htmlLoads.size(), 1u);
    }
}

TEST_F(LoadResultsTest, MessagePageNamesTheAddressTheMenuItemsAndTheNextTry) {
    // The host is entered with a capital letter and appears on the page, in the text and in the
    // link, in lower case.
    launchRemote("http://Roaster.local:8765/");
    fail(LoadErrorKind::other);
    ASSERT_EQ(failed.htmlLoads.size(), 1u);
    // The visible line already reads 2 s, the first of the delays 2 4 8 16 30 put into the braces
    // of data-countdown, so the text is right before the script has run. The script itself is not
    // compared, only that it ends the page.
    expectPage(failed.htmlLoads[0],
               pageStart +
                   "The server could not be reached.<br>http://roaster.local:8765/"
                   "<br><small>Hearthmill menu: Connect to Server… or Use This "
                   "Computer</small><div><a class=\"button\" role=\"button\" "
                   "href=\"http://roaster.local:8765/\">Try Again</a></div><p "
                   "id=\"retry\" data-delays=\"2 4 8 16 30\" data-countdown=\"Trying "
                   "again in {} s…\" data-trying=\"Trying again…\" "
                   "data-offline=\"Waiting for the network…\">Trying again in 2 "
                   "s…</p>");
    EXPECT_EQ(webView().htmlLoads.size(), 1u) << "only the start page in the main view";
}

TEST_F(LoadResultsTest, MessagePageInChinese) {
    // Settled before the failure, because the page is built from the current texts at that moment.
    settleTexts({"zh-Hans-CN"});
    fake.defaults.strings["serverURL"] = "http://roaster.local:8765/";
    fail(LoadErrorKind::other);
    ASSERT_EQ(failed.htmlLoads.size(), 1u);
    expectPage(failed.htmlLoads[0],
               generatedPageHead("连不上服务器。") +
                   "<body><div>连不上服务器。<br>http://roaster.local:8765/<br><small>炉边豆舍菜单"
                   "：连接服务器… 或 使用本机</small><div><a class=\"button\" role=\"button\" "
                   "href=\"http://roaster.local:8765/\">重试</a></div><p id=\"retry\" "
                   "data-delays=\"2 4 8 16 30\" data-countdown=\"{} 秒后重试…\" "
                   "data-trying=\"正在重试…\" data-offline=\"正在等待网络…\">2 秒后重试…</p>");
}

TEST_F(LoadResultsTest, MessagePageEscapesTheAddressAndTheName) {
    settleTexts({"en"}, R"({"AppNameEnglish": "R&D <Lab>"})");
    // The same escaped address goes into the text and into the link's attribute, where a bare
    // double quote would end the value early. The app's name comes from the settings and is
    // escaped as well.
    std::string escaped = "http://h/&lt;b&gt;?a=1&amp;b=&apos;2&apos;&quot;";
    expectPage(messagePage("http://h/<b>?a=1&b='2'\""),
               pageStart + "The server could not be reached.<br>" + escaped +
                   "<br><small>R&amp;D &lt;Lab&gt; menu: Connect to Server… or Use This "
                   "Computer</small><div><a class=\"button\" role=\"button\" href=\"" +
                   escaped + "\">Try Again</a></div>");
}

TEST_F(LoadResultsTest, MessagePageWithoutAnAddressOffersNoTry) {
    // Compared as a whole: without an address there is no link, no retry line and no script. The
    // empty address leaves the two line breaks next to each other.
    EXPECT_EQ(messagePage(""), pageStart +
                                   "The server could not be reached.<br><br><small>Hearthmill "
                                   "menu: Connect to Server… or Use This Computer</small></div>"
                                   "</body>");
}

TEST_F(LoadResultsTest, FinishedLoadsScheduleOneUploadASecondAfterTheLastInRemoteModeOnly) {
    // No address is stored yet, so this is local mode and nothing may be scheduled.
    app().didFinishNavigation(failed);
    EXPECT_EQ(fake.queue.pendingDueTimes(), std::vector<double>{});

    fake.defaults.strings["serverURL"] = remote;
    app().didFinishNavigation(failed);
    fake.queue.advance(0.5);
    app().didFinishNavigation(failed);
    // The first finish, at 0, was due at 1.0. The second, at 0.5, replaces it, so a single entry
    // at 1.5 remains and a quick series of loads leads to one upload.
    EXPECT_EQ(fake.queue.pendingDueTimes(), std::vector<double>{1.5});
    // Reaches 1.5, just when the upload is due. The upload lists the folder, so the number of
    // listings in the log is the number of runs.
    fake.queue.advance(1);
    EXPECT_EQ(fake.log.startingWith({"folder.list"}).size(), 1u) << "one upload run";
}

}  // namespace
}  // namespace hearthmill::test
