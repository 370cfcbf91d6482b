#include "doubles/ShellTest.h"
#include "web/PageDialogMessage.h"

namespace hearthmill::test {
namespace {

using Texts = std::vector<std::string>;
using Paths = std::optional<std::vector<std::string>>;
using platform::MediaCaptureType;
using platform::PermissionDecision;

class PageDialogsTest : public ShellTest {
  protected:
    // Pages ask once the window shows the server's.
    void SetUp() override { launchRemote("http://roaster.local:8765/"); }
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

TEST_F(PageDialogsTest, OnlyTheMicrophoneOfTheServersOriginIsGranted) {
    struct Case {
        const char* page;
        MediaCaptureType type;
        PermissionDecision decision;
    };
    const Case cases[] = {
        {"http://roaster.local:8765/roast", MediaCaptureType::microphone,
         PermissionDecision::grant},
        {"http://roaster.local:8765/roast", MediaCaptureType::camera, PermissionDecision::deny},
        {"http://roaster.local:8765/", MediaCaptureType::cameraAndMicrophone,
         PermissionDecision::deny},
        {"http://roaster.local:9000/", MediaCaptureType::microphone, PermissionDecision::deny},
        {"https://roaster.local:8765/", MediaCaptureType::microphone, PermissionDecision::deny},
        {"http://Roaster.local:8765/", MediaCaptureType::microphone, PermissionDecision::deny},
        {"http://example.com/", MediaCaptureType::microphone, PermissionDecision::deny},
        {"about:blank", MediaCaptureType::microphone, PermissionDecision::deny},
        {"", MediaCaptureType::microphone, PermissionDecision::deny},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(app().requestMediaCapturePermission(webView(), c.page, c.type), c.decision);
    }
}

TEST(PageDialogMessageTest, ClippedToAReadableLengthOnCharacterBoundaries) {
    const std::string bean = "豆";
    auto repeated = [](const std::string& piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) {
            text += piece;
        }
        return text;
    };
    struct Case {
        const char* name;
        std::string message;
        std::string readable;
    };
    const Case cases[] = {
        {"short", "Saved.\nRoast 12 is done.", "Saved.\nRoast 12 is done."},
        {"empty", "", ""},
        {"at the limit", std::string(3000, 'x'), std::string(3000, 'x')},
        {"over the limit", std::string(3001, 'x'), std::string(3000, 'x') + "…"},
        {"ten megabytes", std::string(10'000'000, 'x'), std::string(3000, 'x') + "…"},
        {"wide characters", repeated(bean, 5000), repeated(bean, 3000) + "…"},
        {"many lines", repeated("a\n", 100), repeated("a\n", 39) + "a…"},
        {"invalid bytes", "ok \xff\xfe end", "ok \uFFFD\uFFFD end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readableDialogMessage(c.message), c.readable);
    }
}

TEST_F(PageDialogsTest, AHugeAlertShowsItsClippedStart) {
    app().runJavaScriptAlertPanel(webView(), std::string(10'000'000, 'x'), [] {});
    ASSERT_EQ(window().sheets.size(), 1u);
    EXPECT_EQ(window().sheets[0].alert.messageText, std::string(3000, 'x') + "…");
}

class PageDialogSeriesTest : public PageDialogsTest {
  protected:
    // Opens an alert; the count of its completions goes up when it is answered.
    void alert(int& completions) {
        app().runJavaScriptAlertPanel(webView(), "Roast done", [&completions] { ++completions; });
    }
    std::optional<std::string> offer(std::size_t sheet) const {
        return fake.application.window->sheets.at(sheet).alert.suppressionButtonTitle;
    }
    static constexpr const char* stopTitle = "Don't allow more dialogs from this page";
};

TEST_F(PageDialogSeriesTest, DialogsInQuickSuccessionOfferToStopTheRestOfThisPageLoad) {
    int completions = 0;
    alert(completions);
    EXPECT_EQ(offer(0), std::nullopt) << "a single dialog is the page's right";
    window().sheets[0].done({.button = -1});
    fake.queue.advance(1);
    alert(completions);
    ASSERT_EQ(window().sheets.size(), 2u);
    EXPECT_EQ(offer(1), stopTitle);
    window().sheets[1].done({.button = -1, .suppressed = true});
    EXPECT_EQ(completions, 2);

    // Further alerts and confirms of this page load are answered as cancelled at once.
    alert(completions);
    std::vector<bool> answers;
    app().runJavaScriptConfirmPanel(webView(), "Again?", [&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(window().sheets.size(), 2u);
    EXPECT_EQ(completions, 3);
    EXPECT_EQ(answers, std::vector<bool>{false});

    // The next page may ask again.
    app().didCommitNavigation(webView());
    alert(completions);
    ASSERT_EQ(window().sheets.size(), 3u);
    EXPECT_EQ(offer(2), std::nullopt);
}

TEST_F(PageDialogSeriesTest, OnlyADialogSoonAfterTheLastOrBesideAnOpenOneIsPartOfASeries) {
    int completions = 0;
    alert(completions);
    window().sheets[0].done({});
    fake.queue.advance(5);
    alert(completions);
    EXPECT_EQ(offer(1), std::nullopt) << "five seconds later";
    alert(completions);
    EXPECT_EQ(offer(2), stopTitle) << "while another is open";
    // Leaving the box on without checking it stops nothing.
    window().sheets[2].done({.button = -1});
    alert(completions);
    EXPECT_EQ(window().sheets.size(), 4u);
}

TEST_F(PageDialogSeriesTest, TheChoiceInABoxOfAnEarlierPageLoadStopsNothing) {
    int completions = 0;
    alert(completions);
    alert(completions);
    app().didCommitNavigation(webView());
    window().sheets[1].done({.button = -1, .suppressed = true});
    window().sheets[0].done({});
    alert(completions);
    ASSERT_EQ(window().sheets.size(), 3u);
    EXPECT_EQ(offer(2), std::nullopt) << "the new page load has had no dialog yet";
}

TEST_F(PageDialogSeriesTest, StopOfferInChinese) {
    settleTexts({"zh-Hans-CN"});
    int completions = 0;
    alert(completions);
    alert(completions);
    EXPECT_EQ(offer(1), "不再允许此页面弹出对话框");
}

TEST_F(PageDialogSeriesTest, NoDialogOpensWhileTheShellEnds) {
    app().applicationWillTerminate();
    int completions = 0;
    alert(completions);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(window().sheets.empty());
}

}  // namespace
}  // namespace hearthmill::test
