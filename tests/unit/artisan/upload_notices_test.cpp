/*
 * Checks when the user is told that recordings are still waiting. A chain that stops short starts
 * a wait; after ten minutes a notice gives the number of recordings and the last reason, and it is
 * repeated hourly under one identifier until they are sent or the server is no longer shown. The
 * tests move the fake clock to just before and just after each due time. They also cover the menu
 * item that starts a run at once.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "app/Texts.h"
#include "unit/artisan/ArtisanTest.h"

namespace hearthmill::test {
namespace {

class UploadNoticesTest : public ArtisanTest {
  protected:
    // The identifier contains the mark key with the server's address, so it stays the same for
    // repeated notices about one server.
    static constexpr const char* noticeId =
        "recordings-waiting uploadedUntil-http://roaster.local:8765/";

    // The inbox takes "a.alog" and answers every other recording as the test says.
    void inboxTakesOnlyA() {
        // The lambda reads the member answer at each request, so a test can change the server's
        // behaviour midway by assigning to it, without a new responder.
        fake.http.responder = [this](const platform::HttpRequest& request) {
            if (request.bodyFile && request.bodyFile->ends_with("/a.alog")) {
                return FakeHttpAnswer{platform::HttpResponse{200, R"({"saved": true})"}, 0.1};
            }
            return answer;
        };
    }

    // Takes a time on the queue's clock, not a duration; it must not lie before the present one.
    void advanceTo(double time) { fake.queue.advance(time - fake.queue.now()); }

    std::vector<std::string> noticeTitles() const {
        std::vector<std::string> titles;
        for (const auto& content : fake.notifications.delivered) {
            titles.push_back(content.title);
        }
        return titles;
    }

    // The default of 0.1 s fixes the times below: a lone recording posted at 1 s fails at 1.1 s.
    FakeHttpAnswer answer = FakeHttpAnswer::status(500, 0.1);
};

TEST_F(UploadNoticesTest, RecordingsWaitingTenMinutesAreReportedAtMostHourlyUntilSent) {
    launchWithCookies();
    inboxTakesOnlyA();
    addRecording("a.alog", 60);
    addRecording("b.alog", 50);
    addRecording("c.alog", 40);
    // The user works in the window all along.
    window().active = true;
    runAfterActivation();
    advanceTo(1.5);
    // a is posted at 1 s and taken at 1.1 s, b is refused at 1.2 s, and c is never tried. The wait
    // counts from 1.2 s, which puts the first notice at 601.2 s and the second at 4201.2 s.
    ASSERT_EQ(postedNames(), (std::vector<std::string>{"a.alog", "b.alog"}))
        << "the chain stopped at 1.2 s, with two recordings unsent";
    advanceTo(601.1);
    EXPECT_TRUE(fake.notifications.delivered.empty()) << "not before ten minutes";
    advanceTo(601.3);
    ASSERT_EQ(noticeTitles(),
              std::vector<std::string>{"2 recordings are waiting to be sent to roaster.local."});
    EXPECT_EQ(fake.notifications.delivered[0].body, "The server answered 500.");
    EXPECT_EQ(fake.notifications.identifiers[0], noticeId);

    // Returning to the window leaves it: the recordings still wait.
    fake.log.clear();
    app().applicationDidBecomeActive();
    EXPECT_EQ(fake.log.startingWith({"notifications."}), std::vector<std::string>{});

    // The retries go on every ten minutes; the next notice comes an hour after the first, with
    // the last reason.
    answer = FakeHttpAnswer::none(0.1);
    advanceTo(4201.1);
    EXPECT_EQ(fake.notifications.delivered.size(), 1u);
    advanceTo(4201.3);
    // An assertion that ends the test, since the second notice is read by index next.
    ASSERT_EQ(fake.notifications.delivered.size(), 2u);
    EXPECT_EQ(fake.notifications.delivered[1].body, "The server did not answer.");
    EXPECT_EQ(fake.notifications.identifiers[1], noticeId) << "it replaces the first";

    // Once they are sent, the notice is taken back, and no other follows.
    answer = FakeHttpAnswer{platform::HttpResponse{200, R"({"saved": true})"}, 0.1};
    fake.log.clear();
    fake.application.choose("sendRecordingsNow");
    fake.queue.advance(1);
    EXPECT_TRUE(fake.log.contains(std::string("notifications.remove ") + noticeId));
    // Three hours would hold further hourly notices if the wait had not ended with the successful
    // run.
    fake.queue.advance(3 * 3600);
    EXPECT_EQ(fake.notifications.delivered.size(), 2u);
}

TEST_F(UploadNoticesTest, RecordingsSentWithinTenMinutesOrOfAServerNoLongerShownAreNotReported) {
    provideProjectCode();
    launchWithCookies();
    inboxTakesOnlyA();
    addRecording("b.alog", 50);
    runAfterActivation();
    // The retry half a minute later gets through.
    answer = FakeHttpAnswer::status(200, 0.1);
    // The retry comes 30 s after the stop, at about 31 s, and is answered 200. That ends the wait
    // well before ten minutes, and the rest of the hour shows that no timer was left behind.
    fake.queue.advance(3600);
    EXPECT_TRUE(fake.notifications.delivered.empty());

    // Another recording fails; the user turns to this computer before ten minutes are up.
    answer = FakeHttpAnswer::status(503, 0.1);
    addRecording("c.alog", 10);
    runAfterActivation();
    // Half of the ten minutes: the wait is running but nothing has been shown when the user
    // switches.
    fake.queue.advance(300);
    fake.application.choose("useThisMac");
    fake.queue.advance(3 * 3600);
    EXPECT_TRUE(fake.notifications.delivered.empty());
}

TEST_F(UploadNoticesTest, ANoticeCountsTheFirstFailureOfTheWaitNotOfTheLatestChain) {
    launchWithCookies();
    inboxTakesOnlyA();
    addRecording("b.alog", 50);
    runAfterActivation();
    // A new recording and a page load in between start chains that fail too.
    advanceTo(200);
    addRecording("c.alog", 10);
    app().didFinishNavigation(webView());
    // b failed first at 1.1 s, so its notice is due at 601.1 s. Had the failure after 200 s
    // restarted the wait, nothing would come before about 800 s. The count is still the current
    // one, with c included.
    advanceTo(601);
    EXPECT_TRUE(fake.notifications.delivered.empty());
    advanceTo(601.2);
    ASSERT_EQ(noticeTitles(),
              std::vector<std::string>{"2 recordings are waiting to be sent to roaster.local."});
}

TEST_F(UploadNoticesTest, TheNoticeIsInTheChosenLanguage) {
    settleTexts({"zh-CN"});
    launchWithCookies();
    inboxTakesOnlyA();
    answer = FakeHttpAnswer::status(401, 0.1);
    addRecording("b.alog", 50);
    runAfterActivation();
    // The clock already stands at 1 s, so this reaches 602 s, past the notice due at 601.1 s.
    fake.queue.advance(601);
    ASSERT_EQ(noticeTitles(), std::vector<std::string>{"有 1 条记录等待发送到 roaster.local。"});
    EXPECT_EQ(fake.notifications.delivered[0].body, "服务器要求重新登录。");
}

TEST_F(UploadNoticesTest, APatienceThePlatformGivesReplacesTheTenMinutes) {
    // With the stop at 1.1 s the notice is due at 4.1 s; the two steps below look at 3.9 s and 4.3
    // s.
    fake.artisan.noticeDelay = 3;
    launchWithCookies();
    inboxTakesOnlyA();
    addRecording("b.alog", 50);
    runAfterActivation();
    fake.queue.advance(2.9);
    EXPECT_TRUE(fake.notifications.delivered.empty());
    fake.queue.advance(0.4);
    EXPECT_EQ(fake.notifications.delivered.size(), 1u);
}

TEST_F(UploadNoticesTest, SendRecordingsNowRunsAtOnceInRemoteModeOnly) {
    provideProjectCode();
    fake.folderWatching.watchable.insert(folder);
    launchLocal();
    auto* item = fake.application.menuItem("sendRecordingsNow");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->enabled);
    addRecording("a.alog", 60);
    // Choosing the disabled item must have no effect either, hence the check that no folder was
    // listed.
    fake.application.choose("sendRecordingsNow");
    EXPECT_EQ(listings(), 0);

    connectTo(server);
    ASSERT_TRUE(fake.queue.runUntil([item] { return item->enabled; }, 0.5))
        << "enabled once the remote server is shown";
    webView().cookies = &fake.cookies;
    // An answer that takes 5 s keeps the chain busy while the item is chosen again below.
    fake.http.responder = [](const platform::HttpRequest&) {
        return FakeHttpAnswer{platform::HttpResponse{200, R"({"saved": true})"}, 5};
    };
    fake.application.choose("sendRecordingsNow");
    EXPECT_EQ(listings(), 1) << "at once, not after the second the connection's run waits";
    fake.queue.runReady();
    EXPECT_EQ(postedNames(), std::vector<std::string>{"a.alog"});

    // Asked again during the chain: no second chain, one run once it has ended.
    addRecording("b.alog", 30);
    // Two choices during the chain merge into one later run: the folder is listed twice in all,
    // once for a and once for b.
    fake.application.choose("sendRecordingsNow");
    fake.application.choose("sendRecordingsNow");
    fake.queue.advance(1);
    EXPECT_EQ(postedNames(), std::vector<std::string>{"a.alog"}) << "one chain at a time";
    fake.queue.runUntilIdle();
    EXPECT_EQ(postedNames(), (std::vector<std::string>{"a.alog", "b.alog"}));
    EXPECT_EQ(listings(), 2);

    fake.application.choose("useThisMac");
    EXPECT_FALSE(item->enabled);
}

}  // namespace
}  // namespace hearthmill::test
