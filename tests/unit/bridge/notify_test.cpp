#include <regex>

#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

using nlohmann::json;
using platform::NotificationAuthorization;

class NotifyTest : public ShellTest {
  protected:
    void SetUp() override {
        app().setUpWebView();
        app().setUpWindow();
        fake.log.clear();
    }

    void notifyFromMainFrame(json body) {
        app().didReceiveScriptMessage({.name = "notify",
                                       .body = std::move(body),
                                       .frame = {.id = 1, .isMainFrame = true},
                                       .webView = &webView()});
    }
};

enum class Where { active, background, minimised };

TEST_F(NotifyTest, DecidesInOrderAskClearActivityBadgeThenPost) {
    using Events = std::vector<std::string>;
    const struct {
        const char* what;
        json body;
        Where where;
        NotificationAuthorization authorization;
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
         NotificationAuthorization::provisional,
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
        fake.log.clear();
        window().active = c.where == Where::active;
        window().miniaturized = c.where == Where::minimised;
        fake.notifications.authorization = c.authorization;
        notifyFromMainFrame(c.body);
        EXPECT_EQ(fake.log.startingWith({"notifications.", "badge"}), c.events);
    }
}

TEST_F(NotifyTest, EveryNotificationHasANewUpperCaseUuidAndTheDefaultSound) {
    window().active = false;
    notifyFromMainFrame({{"title", "Same"}, {"body", "Same"}});
    notifyFromMainFrame({{"title", "Same"}, {"body", "Same"}});
    const auto& ids = fake.notifications.identifiers;
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
    std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    for (const auto& id : ids) {
        EXPECT_TRUE(std::regex_match(id, uuid)) << id;
    }
    EXPECT_TRUE(fake.notifications.delivered[0].defaultSound);
}

TEST_F(NotifyTest, TitleDefaultsToTheDisplayNameInTheInterfaceLanguage) {
    settleTexts({"zh_CN.UTF-8"});
    window().active = false;
    notifyFromMainFrame(json::object());
    ASSERT_EQ(fake.notifications.delivered.size(), 1u);
    EXPECT_EQ(fake.notifications.delivered[0].title, "炉边豆舍");
}

TEST_F(NotifyTest, BecomingActiveClearsTheBadgeAndTheDeliveredNotifications) {
    app().applicationDidBecomeActive();
    EXPECT_EQ(fake.log.startingWith({"notifications.", "badge"}),
              (std::vector<std::string>{"badge none", "notifications.removeAll"}));
}

}  // namespace
}  // namespace hearthmill::test
