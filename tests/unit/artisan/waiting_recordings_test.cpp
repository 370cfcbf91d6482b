/*
 * Checks when a notice about unsent recordings falls due and what that notice says. The timing
 * tests feed made-up times, in seconds, into a fresh WaitingRecordings and then read its due time
 * and its count, so no test has to wait for a real clock. The state runs in a circle: stopped
 * chains start a wait, a posted notice starts the hour, and a sending ends the wait and tells
 * whether a notice is out. The text test keeps no such state: it settles the language and passes
 * count, host and stop reason straight to waitingRecordingsNotice.
 */
#include "artisan/WaitingRecordings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "artisan/WaitingRecordingsNotice.h"
#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

// What happens to one server's recordings, at a time of the virtual clock.
struct Event {
    enum Kind { stopped, sent, posted } kind;
    // In seconds. For a sent event it only shows the reader where the sending falls, as
    // nothingWaits takes no time.
    double at;
    // Read for stopped events alone; each stop replaces the count of the one before it.
    std::size_t unsent = 0;
};

TEST(WaitingRecordingsTest, ANoticeTenMinutesAfterTheFirstFailureThenAtMostHourly) {
    struct Case {
        const char* what;
        std::vector<Event> events;
        // An absolute time, not a length of wait; nullopt means that no notice is to come.
        std::optional<double> due;
        std::size_t count;
        // Whether the last sending found a notice out to take back.
        bool takenBack = false;
    };
    // The expected due time is the later of two bounds: the first failure since the last sending
    // plus 600, and the last notice plus 3600. After a notice at 700, a wait begun at 1000 gives
    // max(1600, 4300) = 4300, and one begun at 4000 gives max(4600, 4300) = 4600.
    const Case cases[] = {
        {"nothing happened", {}, std::nullopt, 0},
        {"one failure", {{Event::stopped, 100, 3}}, 700, 3},
        {"later failures keep the first one's time and give the count",
         {{Event::stopped, 100, 3}, {Event::stopped, 130, 4}, {Event::stopped, 190, 2}},
         700,
         2},
        {"a chain that stopped with nothing left unsent leaves nothing waiting",
         {{Event::stopped, 100, 0}},
         std::nullopt,
         0},
        {"sent before the ten minutes: no notice",
         {{Event::stopped, 100, 3}, {Event::sent, 650}},
         std::nullopt,
         0},
        {"a failure after a sending begins the wait again",
         {{Event::stopped, 100, 3}, {Event::sent, 650}, {Event::stopped, 900, 1}},
         1500,
         1},
        {"after a notice, the next one an hour later",
         {{Event::stopped, 100, 3}, {Event::posted, 700}, {Event::stopped, 1300, 5}},
         4300,
         5},
        {"the hour holds across a sending in between",
         {{Event::stopped, 100, 3},
          {Event::posted, 700},
          {Event::sent, 800},
          {Event::stopped, 1000, 1}},
         4300,
         1,
         true},
        {"but not beyond the ten minutes of the new wait",
         {{Event::stopped, 100, 3},
          {Event::posted, 700},
          {Event::sent, 800},
          {Event::stopped, 4000, 1}},
         4600,
         1,
         true},
        {"a notice out is taken back when the recordings are sent",
         {{Event::stopped, 100, 3}, {Event::posted, 700}, {Event::sent, 800}},
         std::nullopt,
         0,
         true},
        {"and only once",
         {{Event::stopped, 100, 3}, {Event::posted, 700}, {Event::sent, 800}, {Event::sent, 900}},
         std::nullopt,
         0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WaitingRecordings waiting;
        // Each sending overwrites this, so a second sending with no notice out turns it back to
        // false.
        bool takenBack = false;
        for (const auto& event : c.events) {
            switch (event.kind) {
                case Event::stopped:
                    waiting.chainStopped(event.at, event.unsent);
                    break;
                case Event::sent:
                    takenBack = waiting.nothingWaits();
                    break;
                case Event::posted:
                    // A case may post only when its notice is due by then. The first half keeps
                    // the dereference from reading an empty optional.
                    ASSERT_TRUE(waiting.noticeDue() && *waiting.noticeDue() <= event.at);
                    waiting.noticePosted(event.at);
                    break;
            }
        }
        EXPECT_EQ(waiting.noticeDue(), c.due);
        EXPECT_EQ(waiting.count(), c.count);
        EXPECT_EQ(takenBack, c.takenBack);
    }
}

TEST(WaitingRecordingsTest, APatienceOfItsOwnShortensOnlyTheFirstWait) {
    // The argument replaces the ten minutes, in seconds: a failure at 10 is due at 10 + 2 = 12.
    // The hour between notices stays as it is.
    WaitingRecordings waiting(2);
    waiting.chainStopped(10, 1);
    EXPECT_EQ(waiting.noticeDue(), 12);
    waiting.noticePosted(12);
    EXPECT_EQ(waiting.noticeDue(), 12 + 3600);
}

class WaitingRecordingsNoticeTest : public ShellTest {};

TEST_F(WaitingRecordingsNoticeTest, SaysHowManyWaitForWhichHostAndWhyInBothLanguages) {
    using Reason = UploadStop::Reason;
    struct Case {
        bool chinese;
        std::size_t count;
        std::optional<UploadStop> stop;
        std::string title;
        std::string body;
    };
    // English needs a singular for a count of 1, while the Chinese title keeps one form. The
    // status code appears only for answered: 401 and 403 with signInAgain both give the sentence
    // about signing in.
    const Case cases[] = {
        {false, 3, UploadStop{Reason::answered, 500},
         "3 recordings are waiting to be sent to roaster.local.", "The server answered 500."},
        {false, 1, UploadStop{Reason::answered, 404},
         "1 recording is waiting to be sent to roaster.local.", "The server answered 404."},
        {false, 2, UploadStop{Reason::noAnswer},
         "2 recordings are waiting to be sent to roaster.local.", "The server did not answer."},
        {false, 2, UploadStop{Reason::timedOut},
         "2 recordings are waiting to be sent to roaster.local.",
         "The server did not answer in time."},
        {false, 2, UploadStop{Reason::signInAgain, 401},
         "2 recordings are waiting to be sent to roaster.local.",
         "The server asks you to sign in again."},
        {false, 12, std::nullopt, "12 recordings are waiting to be sent to roaster.local.", ""},
        {true, 3, UploadStop{Reason::answered, 500}, "有 3 条记录等待发送到 roaster.local。",
         "服务器返回了 500。"},
        {true, 1, UploadStop{Reason::noAnswer}, "有 1 条记录等待发送到 roaster.local。",
         "服务器没有回应。"},
        {true, 1, UploadStop{Reason::timedOut}, "有 1 条记录等待发送到 roaster.local。",
         "服务器没有及时回应。"},
        {true, 4, UploadStop{Reason::signInAgain, 403}, "有 4 条记录等待发送到 roaster.local。",
         "服务器要求重新登录。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Has to come before the notice is built, because the texts follow the language settled
        // last.
        settleTexts({c.chinese ? "zh-CN" : "en-US"});
        auto notice = waitingRecordingsNotice(c.count, "roaster.local", c.stop);
        EXPECT_EQ(notice.title, c.title);
        EXPECT_EQ(notice.body, c.body);
    }
}

}  // namespace
}  // namespace hearthmill::test
