/*
 * Sends notify messages as a page would and checks what becomes of the badge and the
 * notifications. Each test starts from a launched shell with an empty log, passes a message to the
 * app and reads the outcome from the fakes: the log for the order of calls, delivered for the
 * texts, identifiers for which notification replaces which. Time passes through
 * fake.queue.advance, so waits for the rate can be tested to the millisecond. A test that wants a
 * notification first makes the window inactive, since an active one gets neither badge nor
 * notification.
 */
#include <algorithm>
#include <regex>

#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

using nlohmann::json;
using platform::NotificationAuthorization;

class NotifyTest : public ShellTest {
  protected:
    void SetUp() override {
        // The local server's pages are shown.
        fake.http.responder = [](const platform::HttpRequest&) {
            return FakeHttpAnswer::status(200);
        };
        launchLocal();
        // Lets the work queued by the launch finish before the log is emptied, so that a test
        // finds only its own events there.
        fake.queue.runReady();
        fake.log.clear();
    }

    // Poses as the main frame of the shell's own web view. The body can be any JSON value, not
    // just an object.
    void notifyFromMainFrame(json body) {
        app().didReceiveScriptMessage({.name = "notify",
                                       .body = std::move(body),
                                       .frame = {.id = 1, .isMainFrame = true},
                                       .webView = &webView()});
    }
};

// Turned into two flags of the fake window: minimised leaves active false as background does, and
// sets miniaturized as well.
enum class Where { active, background, minimised };

TEST_F(NotifyTest, DecidesInOrderAskClearActivityBadgeThenPost) {
    using Events = std::vector<std::string>;
    // An earlier step can end the handling: ask wins over clear and over a title, and clear drops
    // the badge 3 sent along with it. A missing permission holds back the notification but not the
    // badge.
    const struct {
        const char* what;
        json body;
        Where where;
        NotificationAuthorization authorization;
        // A notification is logged as title, bar and body. A field of the wrong JSON type counts
        // as missing, as with ask 1, badge "3" or body 5; an empty title is a string and stays
        // empty, while a missing one becomes the display name.
        Events events;
    } cases[] = {
        {"ask",
         {{"ask", true}, {"title", "T"}},
         Where::background,
         NotificationAuthorization::authorized,
         {"notifications.ask"}},
        {"ask and clear",
         {{"ask", true}, {"clear", true}},
         Where::background,
         NotificationAuthorization::authorized,
         {"notifications.ask"}},
        {"clear while active",
         {{"clear", true}, {"badge", 3}},
         Where::active,
         NotificationAuthorization::authorized,
         {"badge none"}},
        {"badge 3 while active",
         {{"badge", 3}, {"title", "Roast done"}},
         Where::active,
         NotificationAuthorization::authorized,
         {}},
        {"badge 3 in the background",
         {{"badge", 3}, {"title", "Roast done"}, {"body", "12"}},
         Where::background,
         NotificationAuthorization::authorized,
         {"badge 3", "notifications.add Roast done|12"}},
        {"badge 3 minimised",
         {{"badge", 3}, {"title", "Roast done"}},
         Where::minimised,
         NotificationAuthorization::authorized,
         {"badge 3", "notifications.add Roast done|"}},
        {"badge 0",
         {{"badge", 0}, {"title", "T"}},
         Where::background,
         NotificationAuthorization::authorized,
         {"notifications.add T|"}},
        {"badge -1",
         {{"badge", -1}, {"title", "T"}},
         Where::background,
         NotificationAuthorization::authorized,
         {"notifications.add T|"}},
        {"badge as text or fraction",
         {{"badge", "3"}, {"title", "T"}, {"clear", "true"}},
         Where::background,
         NotificationAuthorization::authorized,
         {"notifications.add T|"}},
        {"badge 2.5",
         {{"badge", 2.5}, {"ask", 1}},
         Where::background,
         NotificationAuthorization::authorized,
         {"notifications.add Hearthmill|"}},
        {"no title",
         {{"body", "Batch 12 is cool"}},
         Where::background,
         NotificationAuthorization::authorized,
         {"notifications.add Hearthmill|Batch 12 is cool"}},
        {"empty title",
         {{"title", ""}, {"body", 5}},
         Where::background,
         NotificationAuthorization::authorized,
         {"notifications.add |"}},
        {"not an object",
         "Roast done",
         Where::background,
         NotificationAuthorization::authorized,
         {"notifications.add Hearthmill|"}},
        {"not permitted",
         {{"badge", 4}, {"title", "T"}},
         Where::background,
         NotificationAuthorization::denied,
         {"badge 4"}},
        {"not decided",
         {{"title", "T"}},
         Where::background,
         NotificationAuthorization::notDetermined,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A second apart, so that no request waits for the rate.
        fake.queue.advance(1);
        // Emptied after the advance, so that anything the passing second sets off is not counted
        // for this case.
        fake.log.clear();
        window().active = c.where == Where::active;
        window().miniaturized = c.where == Where::minimised;
        fake.notifications.authorization = c.authorization;
        notifyFromMainFrame(c.body);
        // Both prefixes are filtered in one call, which keeps the order between badge and
        // notification calls in the comparison.
        EXPECT_EQ(fake.log.startingWith({"notifications.", "badge"}), c.events);
    }
}

TEST_F(NotifyTest, EveryNotificationHasANewUpperCaseUuidAndTheDefaultSound) {
    window().active = false;
    // The texts are equal on purpose: an identifier derived from the text would come out the same
    // twice.
    notifyFromMainFrame({{"title", "Same"}, {"body", "Same"}});
    notifyFromMainFrame({{"title", "Same"}, {"body", "Same"}});
    const auto& ids = fake.notifications.identifiers;
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
    // regex_match has to fit the whole identifier, and the classes leave out a to f, so lower case
    // fails.
    std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    for (const auto& id : ids) {
        EXPECT_TRUE(std::regex_match(id, uuid)) << id;
    }
    EXPECT_TRUE(fake.notifications.delivered[0].defaultSound);
}

TEST_F(NotifyTest, ClickingAPostedNotificationPresentsTheWindow) {
    window().active = false;
    notifyFromMainFrame({{"title", "Roast done"}});
    ASSERT_EQ(fake.notifications.delivered.size(), 1u);
    // Without this, a window shown before the click could pass for the click's doing.
    fake.log.clear();
    fake.notifications.clickNotification();
    EXPECT_EQ(fake.log.startingWith({"window.show"}), std::vector<std::string>{"window.show"});
}

TEST_F(NotifyTest, TitleDefaultsToTheDisplayNameInTheInterfaceLanguage) {
    settleTexts({"zh_CN.UTF-8"});
    window().active = false;
    // An object without fields: the title falls back to the default, which has to follow the
    // language settled above.
    notifyFromMainFrame(json::object());
    ASSERT_EQ(fake.notifications.delivered.size(), 1u);
    EXPECT_EQ(fake.notifications.delivered[0].title, "炉边豆舍");
}

TEST_F(NotifyTest, AHugeTextIsPassedOnOnlyAsFarAsTheServiceReadsIt) {
    window().active = false;
    // Letters of one byte show that the cut counts bytes, not characters: (200 + 1) x 4 = 804
    // letters of the title stay, and (1000 + 1) x 4 = 4004 of the body.
    const std::string title(10'000'000, 't');
    const std::string body(10'000'000, 'b');
    notifyFromMainFrame({{"title", title}, {"body", body}});
    ASSERT_EQ(fake.notifications.delivered.size(), 1u);
    // 200 and 1000 characters shown at most, of at most four bytes each, and one more.
    EXPECT_EQ(fake.notifications.delivered[0].title, title.substr(0, 804));
    EXPECT_EQ(fake.notifications.delivered[0].body, body.substr(0, 4004));
}

TEST_F(NotifyTest, AFloodPostsThreeThenOnlyReplacesThePagesLastWithTheLatestText) {
    window().active = false;
    const auto& ids = fake.notifications.identifiers;
    const auto& delivered = fake.notifications.delivered;
    // No time passes in this loop. Requests 1 to 3 post at once, and from 4 on each takes the
    // place of the one waiting, so only the text of 1000 is left.
    for (int n = 1; n <= 1000; ++n) {
        notifyFromMainFrame({{"title", "Batch"}, {"body", std::to_string(n)}});
    }
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    // A second later the latest text replaces the third; what came between is never posted.
    fake.queue.advance(0.999);
    // Still a millisecond short of the second after the first three; the next advance completes
    // it.
    EXPECT_EQ(ids.size(), 3u);
    fake.queue.advance(0.001);
    ASSERT_EQ(ids.size(), 4u);
    // The same identifier makes the service replace the third notification instead of showing a
    // fourth.
    EXPECT_EQ(ids[3], ids[2]);
    EXPECT_EQ(delivered[3].body, "1000");
}

TEST_F(NotifyTest, WhileAPageKeepsAskingItsLastNotificationIsReplacedOnceASecond) {
    window().active = false;
    const auto& ids = fake.notifications.identifiers;
    const auto& delivered = fake.notifications.delivered;
    // A hundred a second for five seconds.
    for (int n = 1; n <= 500; ++n) {
        // Requests come 10 ms apart, so there is no quiet second in which the page could earn a
        // new notification.
        notifyFromMainFrame({{"title", "Batch"}, {"body", std::to_string(n)}});
        fake.queue.advance(0.01);
    }
    // Three posts at once and then one replacement a second. Whether the fifth falls inside the
    // loop is left open, since 500 steps of 0.01 need not add up to exactly 5. The lower bound
    // also makes ids[2] valid below.
    ASSERT_GE(ids.size(), 3u + 4);
    ASSERT_LE(ids.size(), 3u + 5);
    for (std::size_t i = 3; i < ids.size(); ++i) {
        EXPECT_EQ(ids[i], ids[2]);
    }
    // The last text may still be waiting when the loop ends; a second is enough to let it out,
    // still under the third identifier.
    fake.queue.advance(1);
    EXPECT_EQ(delivered.back().body, "500");
    EXPECT_EQ(ids.back(), ids[2]);

    // After a quiet second a notification is a new one again.
    fake.queue.advance(1);
    notifyFromMainFrame({{"title", "Cooling"}});
    EXPECT_NE(ids.back(), ids[2]);
    EXPECT_EQ(delivered.back().title, "Cooling");
}

TEST_F(NotifyTest, BecomingActiveDropsTheNotificationWaitingForTheRate) {
    window().active = false;
    // The first three use up the second, which leaves the fourth waiting.
    for (int n = 1; n <= 4; ++n) {
        notifyFromMainFrame({{"title", "Batch"}, {"body", std::to_string(n)}});
    }
    app().applicationDidBecomeActive();
    // Twice the time the fourth would need, so a count still at three means that it was dropped
    // and is not merely late.
    fake.queue.advance(2);
    EXPECT_EQ(fake.notifications.delivered.size(), 3u);
}

TEST_F(NotifyTest, BecomingActiveClearsTheBadgeAndTheDeliveredNotifications) {
    window().active = false;
    notifyFromMainFrame({{"title", "Roast done"}, {"badge", 2}});
    fake.queue.advance(1);
    notifyFromMainFrame({{"title", "Cooling"}});
    const auto& ids = fake.notifications.identifiers;
    ASSERT_EQ(ids.size(), 2u);
    fake.log.clear();
    app().applicationDidBecomeActive();
    auto events = fake.log.startingWith({"notifications.", "badge"});
    // The order of the removals is left open, so both lists are sorted. The first event stays out
    // of the sort, because the badge has to be cleared before the removals.
    std::sort(events.begin() + 1, events.end());
    std::vector<std::string> removals{"notifications.remove " + ids[0],
                                      "notifications.remove " + ids[1]};
    std::sort(removals.begin(), removals.end());
    // Put in front only after the sorting, to match the place the badge call has in the log.
    removals.insert(removals.begin(), "badge none");
    EXPECT_EQ(events, removals);

    // Each is taken back once: a second return has nothing more to take.
    fake.log.clear();
    // The badge is cleared again on this return although none is set; only the removals depend on
    // what was posted.
    app().applicationDidBecomeActive();
    EXPECT_EQ(fake.log.startingWith({"notifications.", "badge"}),
              std::vector<std::string>{"badge none"});
}

}  // namespace
}  // namespace hearthmill::test
