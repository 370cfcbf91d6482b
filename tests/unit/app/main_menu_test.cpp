#include "app/Texts.h"
#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

using platform::StandardAction;

struct ExpectedItem {
    std::string title;  // empty for a separator
    std::string key;
    std::string action;
    StandardAction standard = StandardAction::none;
};

struct ExpectedMenu {
    std::string title;
    std::vector<ExpectedItem> items;
};

void expectMenus(const std::vector<platform::MenuOptions>& menus,
                 const std::vector<ExpectedMenu>& expected) {
    ASSERT_EQ(menus.size(), expected.size());
    for (std::size_t m = 0; m < menus.size(); ++m) {
        SCOPED_TRACE("menu " + expected[m].title);
        EXPECT_EQ(menus[m].title, expected[m].title);
        ASSERT_EQ(menus[m].items.size(), expected[m].items.size());
        for (std::size_t i = 0; i < menus[m].items.size(); ++i) {
            const auto& item = menus[m].items[i];
            const auto& want = expected[m].items[i];
            SCOPED_TRACE("item " + std::to_string(i + 1));
            EXPECT_EQ(item.separator, want.title.empty());
            EXPECT_EQ(item.title, want.title);
            EXPECT_EQ(item.keyEquivalent, want.key);
            EXPECT_EQ(item.actionName, want.action);
            EXPECT_EQ(item.standardAction, want.standard);
            // Standard items go to the platform, the others to the shell.
            bool ownCommand = !item.separator && want.standard == StandardAction::none;
            EXPECT_EQ(static_cast<bool>(item.perform), ownCommand);
        }
    }
}

class MainMenuTest : public ShellTest {};

TEST_F(MainMenuTest, FourMenusWithTheirItemsKeysAndActions) {
    app().buildMenu();
    const ExpectedItem separator{};
    expectMenus(fake.application.menus,
                {
                    {"Hearthmill",
                     {{"About Hearthmill", "", "about", StandardAction::about},
                      separator,
                      {"Connect to Server…", ",", "connectToServer"},
                      {"Use This Computer", "", "useThisMac"},
                      separator,
                      {"Hide Hearthmill", "h", "hide", StandardAction::hide},
                      {"Quit Hearthmill", "q", "quit", StandardAction::quit}}},
                    {"Edit",
                     {{"Undo", "z", "undo", StandardAction::undo},
                      {"Redo", "Z", "redo", StandardAction::redo},
                      separator,
                      {"Cut", "x", "cut", StandardAction::cut},
                      {"Copy", "c", "copy", StandardAction::copy},
                      {"Paste", "v", "paste", StandardAction::paste},
                      {"Select All", "a", "selectAll", StandardAction::selectAll}}},
                    {"View",
                     {{"Reload", "r", "reload"},
                      {"Back", "[", "goBack"},
                      {"Forward", "]", "goForward"},
                      separator,
                      {"Actual Size", "0", "zoomReset"},
                      {"Zoom In", "+", "zoomIn"},
                      {"Zoom Out", "-", "zoomOut"}}},
                    {"Window",
                     {{"Minimize", "m", "minimize", StandardAction::minimize},
                      {"Close", "w", "close", StandardAction::close}}},
                });
    EXPECT_TRUE(fake.application.itemSpec("connectToServer")->checkable);
    EXPECT_TRUE(fake.application.itemSpec("useThisMac")->checkable);
    EXPECT_EQ(app().serverItem.get(), fake.application.menuItem("connectToServer"));
    EXPECT_EQ(app().localItem.get(), fake.application.menuItem("useThisMac"));
}

TEST_F(MainMenuTest, ChineseTitlesJoinTheChineseName) {
    settleTexts({"zh-Hans-CN"}, R"({"AppNameEnglish": "Kiln", "AppNameChinese": "窑"})");
    app().buildMenu();
    const ExpectedItem separator{};
    expectMenus(fake.application.menus,
                {
                    {"窑",
                     {{"关于窑", "", "about", StandardAction::about},
                      separator,
                      {"连接服务器…", ",", "connectToServer"},
                      {"使用本机", "", "useThisMac"},
                      separator,
                      {"隐藏窑", "h", "hide", StandardAction::hide},
                      {"退出窑", "q", "quit", StandardAction::quit}}},
                    {"编辑",
                     {{"撤销", "z", "undo", StandardAction::undo},
                      {"重做", "Z", "redo", StandardAction::redo},
                      separator,
                      {"剪切", "x", "cut", StandardAction::cut},
                      {"拷贝", "c", "copy", StandardAction::copy},
                      {"粘贴", "v", "paste", StandardAction::paste},
                      {"全选", "a", "selectAll", StandardAction::selectAll}}},
                    {"显示",
                     {{"重新载入", "r", "reload"},
                      {"后退", "[", "goBack"},
                      {"前进", "]", "goForward"},
                      separator,
                      {"实际大小", "0", "zoomReset"},
                      {"放大", "+", "zoomIn"},
                      {"缩小", "-", "zoomOut"}}},
                    {"窗口",
                     {{"最小化", "m", "minimize", StandardAction::minimize},
                      {"关闭", "w", "close", StandardAction::close}}},
                });
}

TEST_F(MainMenuTest, ViewItemsActOnTheWebView) {
    launchRemote();
    struct Case {
        const char* action;
        std::function<bool(const FakeWebView&)> done;
    };
    const Case cases[] = {
        {"reload", [](const FakeWebView& view) { return view.reloadCount == 1; }},
        {"goBack", [](const FakeWebView& view) { return view.backCount == 1; }},
        {"goForward", [](const FakeWebView& view) { return view.forwardCount == 1; }},
        {"zoomIn", [](const FakeWebView& view) { return view.zoom > 1.0; }},
        {"zoomOut", [](const FakeWebView& view) { return view.zoom < 1.0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        fake.application.choose(c.action);
        EXPECT_TRUE(c.done(webView()));
        webView().zoom = 1.0;
    }
    webView().zoom = 1.7;
    fake.application.choose("zoomReset");
    EXPECT_EQ(webView().zoom, 1.0);
    EXPECT_EQ(webView().reloadCount + webView().backCount + webView().forwardCount, 3);
}

TEST_F(MainMenuTest, ConnectItemOpensTheAddressDialog) {
    launchRemote();
    fake.application.choose("connectToServer");
    ASSERT_EQ(fake.application.alerts.size(), 1u);
    EXPECT_TRUE(fake.application.alerts[0].textField.has_value());
}

}  // namespace
}  // namespace hearthmill::test
