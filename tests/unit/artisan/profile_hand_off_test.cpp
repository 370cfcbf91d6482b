#include <optional>
#include <string>

#include "app/Texts.h"
#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

using platform::ResponsePolicy;

class ProfileHandOffTest : public ShellTest {
  protected:
    std::string targets() { return app().supportURL + "/targets"; }
};

TEST_F(ProfileHandOffTest, OnlyTheProfileTypeBecomesADownload) {
    struct Case {
        std::optional<std::string> mimeType;
        ResponsePolicy policy;
    };
    const Case cases[] = {
        {"application/x-artisan-profile", ResponsePolicy::download},
        {"Application/X-Artisan-Profile", ResponsePolicy::allow},
        {"application/octet-stream", ResponsePolicy::allow},
        {"text/html", ResponsePolicy::allow},
        {std::nullopt, ResponsePolicy::allow},
    };
    launchRemote();
    for (const auto& c : cases) {
        app().downloading = c.policy == ResponsePolicy::allow;
        EXPECT_EQ(app().decidePolicyForNavigationResponse(webView(), c.mimeType), c.policy)
            << c.mimeType.value_or("none");
        EXPECT_EQ(app().downloading, c.policy == ResponsePolicy::download)
            << c.mimeType.value_or("none");
    }
}

TEST_F(ProfileHandOffTest, DestinationLiesDirectlyInTargetsAndReplacesAFileThere) {
    launchRemote();
    std::string destination = app().decideDestination(webView(), "../../evil/roast.alog");
    EXPECT_EQ(destination, targets() + "/roast.alog");
    EXPECT_EQ(fake.files.createdDirectories.back(), targets()) << "made with its parents";
    EXPECT_EQ(fake.folderContents.removed, std::vector<std::string>{destination});
}

TEST_F(ProfileHandOffTest, FinishedProfileOpensInTheLoggerAsATemplate) {
    launchRemote();
    app().downloadDidFinish(webView(), targets() + "/My Roast \"A\".alog");
    ASSERT_EQ(fake.artisan.opened.size(), 1u);
    EXPECT_EQ(fake.artisan.opened[0].first, "artisan");
    EXPECT_EQ(fake.artisan.opened[0].second,
              "file://" + targets() + "/My%20Roast%20%22A%22.alog?template");

    app().downloadDidFinish(webView(), std::nullopt);
    EXPECT_EQ(fake.artisan.opened.size(), 1u) << "no file, no hand-off";
}

TEST_F(ProfileHandOffTest, TheBundleNamesTheLoggerProgram) {
    useMainBundle(R"({"ArtisanCommand": "/opt/artisan/bin/artisan"})");
    launchRemote();
    app().openInArtisan("/t/a.alog");
    ASSERT_EQ(fake.artisan.opened.size(), 1u);
    EXPECT_EQ(fake.artisan.opened[0].first, "/opt/artisan/bin/artisan");
}

TEST_F(ProfileHandOffTest, FailedDownloadShowsTheSheetAndHandsNothingOver) {
    struct Case {
        std::vector<std::string> languages;
        platform::DownloadFailure failure;
        std::string message;
        std::string detail;
    };
    const Case cases[] = {
        {{"en"},
         {.description = "Connection refused"},
         "The profile could not be fetched.",
         "Connection refused"},
        {{"zh"}, {.description = "连接被拒绝"}, "没能取到曲线文件。", "连接被拒绝"},
        {{"en"},
         {.incomplete = true},
         "The profile could not be fetched.",
         "The connection ended before the whole file arrived."},
        {{"zh"}, {.incomplete = true}, "没能取到曲线文件。", "文件还没收完，连接就断了。"},
        {{"en"},
         {.empty = true},
         "The profile could not be fetched.",
         "The server sent an empty file."},
        {{"zh"}, {.empty = true}, "没能取到曲线文件。", "服务器发来的是空文件。"},
    };
    for (const auto& c : cases) {
        settleTexts(c.languages);
        FakePlatform platform;
        auto shell = platform.makeDelegate();
        shell->applicationDidFinishLaunching();
        shell->downloadDidFail(*platform.application.webView, c.failure);
        auto& sheets = platform.application.window->sheets;
        ASSERT_EQ(sheets.size(), 1u) << c.message;
        EXPECT_EQ(sheets[0].alert.messageText, c.message);
        EXPECT_EQ(sheets[0].alert.informativeText, c.detail);
        EXPECT_TRUE(sheets[0].alert.buttons.empty()) << "the platform's single default button";
        EXPECT_TRUE(platform.artisan.opened.empty());
    }
}

}  // namespace
}  // namespace hearthmill::test
