/*
 * Compares the installed menu bar with a table written out in both languages, then chooses items
 * through the fake application and looks at the effects. The table is matched by position, so the
 * order of menus, items and separators counts. Standard items carry a platform action and no
 * callback, while the shell's own commands carry a callback. A separate test checks the table's
 * mnemonics, which the comparison relies on for both languages.
 */
#include <cctype>
#include <set>

#include "app/Texts.h"
#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

using platform::StandardAction;

// One row per item, its title in English (names "Hearthmill") and in Chinese (names "Kiln",
// "窑"), its mnemonic letter; a row without titles is a separator.
struct ExpectedItem {
    std::string english;
    std::string chinese;
    // Stays 0 for a separator. An item uses the same letter in both languages, even though it
    // appears in the English title alone.
    char mnemonic = 0;
    // Case matters: undo has "z" and redo has "Z". An empty text means the item has no shortcut.
    std::string key;
    std::string action;
    // Left at none for the shell's own commands; expectMenuBar derives from it whether a callback
    // must be present.
    StandardAction standard = StandardAction::none;
};

struct ExpectedMenu {
    std::string english;
    std::string chinese;
    char mnemonic;
    std::vector<ExpectedItem> items;
};

// Separators are recognised by their empty English title, so a real item must never leave that
// field empty.
const ExpectedItem separator{};

// Rows must stay in the order of the installed menus. A new menu item needs its row here in the
// same place, or the size check fails.
const std::vector<ExpectedMenu> menuBar = {
    {"Hearthmill",
     "窑",
     'H',
     {{"About Hearthmill", "关于窑", 'A', "", "about", StandardAction::about},
      separator,
      {"Connect to Server…", "连接服务器…", 'C', ",", "connectToServer"},
      {"Use This Computer", "使用本机", 'U', "", "useThisMac"},
      {"Send Recordings Now", "立即发送记录", 'S', "", "sendRecordingsNow"},
      separator,
      {"Hide Hearthmill", "隐藏窑", 'H', "h", "hide", StandardAction::hide},
      {"Quit Hearthmill", "退出窑", 'Q', "q", "quit", StandardAction::quit}}},
    {"Edit",
     "编辑",
     'E',
     {{"Undo", "撤销", 'U', "z", "undo", StandardAction::undo},
      {"Redo", "重做", 'R', "Z", "redo", StandardAction::redo},
      separator,
      {"Cut", "剪切", 't', "x", "cut", StandardAction::cut},
      {"Copy", "拷贝", 'C', "c", "copy", StandardAction::copy},
      {"Paste", "粘贴", 'P', "v", "paste", StandardAction::paste},
      {"Select All", "全选", 'A', "a", "selectAll", StandardAction::selectAll}}},
    {"View",
     "显示",
     'V',
     {{"Reload", "重新载入", 'R', "r", "reload"},
      {"Back", "后退", 'B', "[", "goBack"},
      {"Forward", "前进", 'F', "]", "goForward"},
      separator,
      {"Actual Size", "实际大小", 'A', "0", "zoomReset"},
      {"Zoom In", "放大", 'I', "+", "zoomIn"},
      {"Zoom Out", "缩小", 'O', "-", "zoomOut"},
      separator,
      {"Print…", "打印…", 'P', "p", "print", StandardAction::print},
      {"Full Screen", "全屏", 'S', "F11", "fullScreen", StandardAction::fullScreen}}},
    {"Window",
     "窗口",
     'W',
     {{"Minimize", "最小化", 'M', "m", "minimize", StandardAction::minimize},
      {"Close", "关闭", 'C', "w", "close", StandardAction::close}}},
};

// The application menu's mnemonic is the first letter of the English name.
void expectMenuBar(const std::vector<platform::MenuOptions>& menus, bool chinese,
                   char nameMnemonic = 'H') {
    // The sizes must match before the loop indexes both lists. A failed ASSERT returns from this
    // helper alone, and the calling test goes on.
    ASSERT_EQ(menus.size(), menuBar.size());
    for (std::size_t m = 0; m < menus.size(); ++m) {
        const auto& wantMenu = menuBar[m];
        SCOPED_TRACE("menu " + wantMenu.english);
        EXPECT_EQ(menus[m].title, chinese ? wantMenu.chinese : wantMenu.english);
        // The first menu takes its letter from the parameter because its name can change with the
        // bundle: "Hearthmill" gives H and "Kiln" gives K.
        EXPECT_EQ(menus[m].mnemonic, m == 0 ? nameMnemonic : wantMenu.mnemonic);
        ASSERT_EQ(menus[m].items.size(), wantMenu.items.size());
        for (std::size_t i = 0; i < menus[m].items.size(); ++i) {
            const auto& item = menus[m].items[i];
            const auto& want = wantMenu.items[i];
            SCOPED_TRACE("item " + std::to_string(i + 1));
            EXPECT_EQ(item.separator, want.english.empty());
            EXPECT_EQ(item.title, chinese ? want.chinese : want.english);
            EXPECT_EQ(item.mnemonic, want.mnemonic);
            EXPECT_EQ(item.keyEquivalent, want.key);
            EXPECT_EQ(item.actionName, want.action);
            EXPECT_EQ(item.standardAction, want.standard);
            // Standard items go to the platform, the others to the shell.
            bool ownCommand = !item.separator && want.standard == StandardAction::none;
            // An item with both a callback and a platform action, or with neither, fails here; a
            // separator must have no callback.
            EXPECT_EQ(static_cast<bool>(item.perform), ownCommand);
        }
    }
}

class MainMenuTest : public ShellTest {};

// A mnemonic is a letter of its English title, and no two items of a menu (nor two menus)
// share one: the key would then only move between them.
TEST(MainMenuTable, MnemonicsAreLettersOfTheirTitlesAndDistinctWithinAMenu) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // and char may be signed where a title holds UTF-8 bytes.
    auto lower = [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    std::set<char> menuLetters;
    for (const auto& menu : menuBar) {
        SCOPED_TRACE(menu.english);
        // The search is case-sensitive, which is why Cut is listed with a small 't'.
        EXPECT_NE(menu.english.find(menu.mnemonic), std::string::npos);
        // insert reports false in .second when the letter is already taken. Lowering first makes
        // 't' and 'T' count as the same key.
        EXPECT_TRUE(menuLetters.insert(lower(menu.mnemonic)).second);
        std::set<char> letters;
        for (const auto& item : menu.items) {
            if (item.english.empty()) {
                continue;
            }
            SCOPED_TRACE(item.english);
            EXPECT_NE(item.english.find(item.mnemonic), std::string::npos);
            EXPECT_TRUE(letters.insert(lower(item.mnemonic)).second);
        }
    }
}

TEST_F(MainMenuTest, FourMenusWithTheirItemsKeysAndActions) {
    launchRemote();
    // The menus as handed over still have the plain title "Connect to Server…". The host name is
    // added later to the live item, which is checked separately below.
    expectMenuBar(fake.application.menus, false);
    EXPECT_TRUE(fake.application.itemSpec("connectToServer")->checkable);
    EXPECT_TRUE(fake.application.itemSpec("useThisMac")->checkable);
    // The mode items the shell keeps are the installed ones.
    EXPECT_TRUE(fake.application.menuItem("connectToServer")->checked);
    EXPECT_EQ(fake.application.menuItem("connectToServer")->title,
              "Connect to Server… (roaster.local)");
    EXPECT_FALSE(fake.application.menuItem("useThisMac")->checked);
    EXPECT_TRUE(fake.log.contains("menu.useThisMac.checked=0"));
}

TEST_F(MainMenuTest, ChineseTitlesJoinTheChineseName) {
    // This must precede the launch, because the titles are fixed when the menus are built.
    settleTexts({"zh-Hans-CN"}, R"({"AppNameEnglish": "Kiln", "AppNameChinese": "窑"})");
    launchRemote();
    // The letter is K although the menu's title is "窑": the mnemonic comes from the English name
    // in Chinese too.
    expectMenuBar(fake.application.menus, true, 'K');
}

TEST_F(MainMenuTest, ViewItemsActOnTheWebView) {
    launchRemote();
    struct Case {
        const char* action;
        // Zoom is tested by direction instead of by an exact value, so the size of a zoom step can
        // change without touching this test.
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
        // The next case must start from 1.0, or zoomOut after zoomIn might merely return to 1.0
        // and fail its "below 1.0" check.
        webView().zoom = 1.0;
    }
    // Starts away from 1.0, so that a reset that did nothing would show.
    webView().zoom = 1.7;
    fake.application.choose("zoomReset");
    EXPECT_EQ(webView().zoom, 1.0);
    // One each of reload, back and forward makes 3; a larger sum would mean that some item, such
    // as a zoom, also moved or reloaded the page.
    EXPECT_EQ(webView().reloadCount + webView().backCount + webView().forwardCount, 3);
}

TEST_F(MainMenuTest, ConnectItemOpensTheAddressDialog) {
    launchRemote();
    fake.application.choose("connectToServer");
    // Must stop the test when no alert was shown, since the next line indexes the list.
    ASSERT_EQ(fake.application.alerts.size(), 1u);
    EXPECT_TRUE(fake.application.alerts[0].textField.has_value());
}

}  // namespace
}  // namespace hearthmill::test
