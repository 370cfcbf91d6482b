#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

using Texts = std::vector<std::string>;
using Paths = std::optional<std::vector<std::string>>;
using platform::MediaCaptureType;
using platform::PermissionDecision;

class PageDialogsTest : public ShellTest {
  protected:
    void SetUp() override {
        app().setUpWebView();
        app().setUpWindow();
    }
};

TEST_F(PageDialogsTest, AlertIsASheetWithTheMessageThatCompletesOnceWhenAnswered) {
    int completions = 0;
    app().runJavaScriptAlertPanel(webView(), "", [&] { ++completions; });
    ASSERT_EQ(window().sheets.size(), 1u);
    EXPECT_EQ(window().sheets[0].alert.messageText, "");
    EXPECT_TRUE(window().sheets[0].alert.buttons.empty());
    EXPECT_EQ(completions, 0);
    window().sheets[0].done({.button = -1});
    EXPECT_EQ(completions, 1);
}

TEST_F(PageDialogsTest, ConfirmIsTrueOnlyForTheFirstButton) {
    for (int button : {0, 1, -1}) {
        SCOPED_TRACE(button);
        std::vector<bool> answers;
        app().runJavaScriptConfirmPanel(webView(), "Delete roast 12?",
                                        [&](bool answer) { answers.push_back(answer); });
        const auto& sheet = window().sheets.back();
        EXPECT_EQ(sheet.alert.messageText, "Delete roast 12?");
        EXPECT_EQ(sheet.alert.buttons, (Texts{"OK", "Cancel"}));
        sheet.done({.button = button});
        EXPECT_EQ(answers, std::vector<bool>{button == 0});
    }
}

TEST_F(PageDialogsTest, ConfirmButtonsInChinese) {
    settleTexts({"zh-Hans-CN"});
    app().runJavaScriptConfirmPanel(webView(), "删除？", [](bool) {});
    EXPECT_EQ(window().sheets.back().alert.buttons, (Texts{"好", "取消"}));
}

TEST_F(PageDialogsTest, OpenPanelChoosesFilesOnlyAndGivesNothingWhenCancelled) {
    for (bool multiple : {true, false}) {
        SCOPED_TRACE(multiple);
        std::vector<Paths> answers;
        app().runOpenPanel(webView(), multiple, [&](Paths paths) { answers.push_back(paths); });
        const auto& panel = window().openPanels.back();
        EXPECT_EQ(panel.panel.allowsMultipleSelection, multiple);
        EXPECT_FALSE(panel.panel.canChooseDirectories);
        panel.done(std::vector<std::string>{"/home/tester/a.alog", "/home/tester/b.alog"});
        EXPECT_EQ(answers,
                  (std::vector<Paths>{Texts{"/home/tester/a.alog", "/home/tester/b.alog"}}));
    }
    std::vector<Paths> answers;
    app().runOpenPanel(webView(), true, [&](Paths paths) { answers.push_back(paths); });
    window().openPanels.back().done(std::nullopt);
    EXPECT_EQ(answers, std::vector<Paths>{std::nullopt});
}

TEST_F(PageDialogsTest, OnlyTheMicrophoneOfTheAllowedHostIsGranted) {
    struct Case {
        const char* host;
        MediaCaptureType type;
        PermissionDecision decision;
    };
    const Case cases[] = {
        {"roaster.local", MediaCaptureType::microphone, PermissionDecision::grant},
        {"roaster.local", MediaCaptureType::camera, PermissionDecision::deny},
        {"roaster.local", MediaCaptureType::cameraAndMicrophone, PermissionDecision::deny},
        {"Roaster.local", MediaCaptureType::microphone, PermissionDecision::deny},
        {"example.com", MediaCaptureType::microphone, PermissionDecision::deny},
        {"", MediaCaptureType::microphone, PermissionDecision::deny},
    };
    app().allowedHost = "roaster.local";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(app().requestMediaCapturePermission(webView(), c.host, c.type), c.decision);
    }
}

}  // namespace
}  // namespace hearthmill::test
