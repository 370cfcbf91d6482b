/*
 * Checks how the preferred languages and the bundle's names settle the texts shown to the user.
 * settleTexts writes process-wide values such as chinese, appName and appTitle, and the checks
 * then read them directly. The fixture restores the defaults after each test so that the order of
 * tests doesn't matter.
 */
#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "app/BundleInfo.h"
#include "app/Texts.h"
#include "doubles/FakePlatform.h"

namespace hearthmill::test {
namespace {

class TextsTest : public ::testing::Test {
  protected:
    void TearDown() override { restoreProcessDefaults(); }
};

TEST_F(TextsTest, OnlyTheFirstPreferredLanguageDecides) {
    struct Case {
        std::vector<std::string> languages;
        bool chinese;
    };
    // A small "zh" at the start decides, whatever script or region follows; "ZH-Hans" counts as
    // not Chinese. An empty list means English.
    const Case cases[] = {
        {{"zh-Hans-CN", "en-US"}, true},
        {{"en-US", "zh-Hans-CN"}, false},
        {{}, false},
        {{"zh_CN.UTF-8", "zh_CN", "C"}, true},
        {{"zh-Hant-TW"}, true},
        {{"C"}, false},
        {{"ZH-Hans"}, false},
    };
    for (const auto& c : cases) {
        // front() on an empty vector is undefined, so the empty row needs its own label.
        SCOPED_TRACE(c.languages.empty() ? "(empty)" : c.languages.front());
        EXPECT_EQ(prefersChinese(c.languages), c.chinese);
        settleTexts(c.languages);
        EXPECT_EQ(chinese, c.chinese);
        EXPECT_EQ(tr("Quit", "退出"), c.chinese ? "退出" : "Quit");
    }
}

TEST_F(TextsTest, SignInAgainNoticeInBothLanguages) {
    settleTexts({"en-US"});
    EXPECT_EQ(signInAgainNotice(), "The server asks you to sign in again.");
    settleTexts({"zh-Hans"});
    EXPECT_EQ(signInAgainNotice(), "服务器要求重新登录。");
}

TEST_F(TextsTest, DefaultNamesAndTitle) {
    // The number 7 is no text, so the default name stays in place.
    settleTexts({"en-US"}, R"({"AppNameEnglish": 7})");
    EXPECT_EQ(appNameEN, "Hearthmill");
    EXPECT_EQ(appNameZH, "炉边豆舍");
    EXPECT_EQ(appName, "Hearthmill");
    EXPECT_EQ(appTitle, "炉边豆舍 Hearthmill");
}

TEST_F(TextsTest, EmptyEnglishNameLeavesTrailingSpaceInTitle) {
    settleTexts({"en"}, R"({"AppNameEnglish": ""})");
    EXPECT_EQ(appNameEN, "");
    // An empty name is still a valid text and doesn't bring the default back. The title joins the
    // Chinese name, a space and the English name, so the space remains.
    EXPECT_EQ(appTitle, "炉边豆舍 ");
}

TEST_F(TextsTest, ChineseChoosesChineseNameButTitleKeepsBoth) {
    settleTexts({"zh-Hans"}, R"({"AppNameEnglish": "Kiln", "AppNameChinese": "窑"})");
    EXPECT_EQ(appName, "窑");
    EXPECT_EQ(appTitle, "窑 Kiln");
}

TEST_F(TextsTest, SupportFolderNameDefaultsToEmberly) {
    EXPECT_EQ(AppDelegate::folderName(), "Emberly");
}

}  // namespace
}  // namespace hearthmill::test
