/*
 * Checks which responses of the web view become files on disk and how such a download runs to its
 * end. The first test calls the decision function alone; the others drive the app in the order an
 * engine does: policy for the response, destination, then finish or failure. The response's number
 * ties these calls together, so the helpers count it and the tests pass it on. The destination is
 * answered through a callback, at once for a profile, but only after the save dialog for an
 * ordinary file.
 */
#include <optional>
#include <string>
#include <vector>

#include "app/BundleInfo.h"
#include "app/Texts.h"
#include "doubles/ShellTest.h"
#include "web/ResponseToSave.h"

namespace hearthmill::test {
namespace {

using Texts = std::vector<std::string>;
using platform::ResponsePolicy;

constexpr const char* downloads = "/home/tester/Downloads";

TEST(ResponseToSaveTest, TheMainFramesAttachmentsAndTypesItCannotShowAreSaved) {
    // To be saved, a response must belong to the main frame and either be an attachment or have a
    // type that cannot be shown. A missing type matters only in the second case: an attachment
    // without one is saved, an unshowable response without one is not.
    struct Case {
        const char* name;
        platform::NavigationResponse response;
        bool saved;
    };
    const Case cases[] = {
        {"page", {.mimeType = "text/html", .mainFrame = true}, false},
        {"attachment", {.mimeType = "text/html", .mainFrame = true, .attachment = true}, true},
        {"type it cannot show",
         {.mimeType = "application/zip", .mainFrame = true, .showable = false},
         true},
        {"attachment of no type", {.mainFrame = true, .attachment = true}, true},
        {"no type", {.mainFrame = true, .showable = false}, false},
        {"frame's attachment", {.mimeType = "text/plain", .attachment = true}, false},
        {"frame's type it cannot show", {.mimeType = "application/zip", .showable = false}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isResponseToSave(c.response), c.saved) << c.name;
    }
}

class AttachmentDownloadsTest : public ShellTest {
  protected:
    void SetUp() override { launchRemote(); }

    // The main frame's response is a file to save (or a profile); returns its number.
    std::uint64_t respond(const std::string& type = "text/plain") {
        // Raised before use, so the numbers start at 1 and no two downloads of a test share one.
        ++response;
        EXPECT_EQ(app().decidePolicyForNavigationResponse(
                      webView(),
                      {.mimeType = type, .mainFrame = true, .id = response, .attachment = true}),
                  ResponsePolicy::download);
        return response;
    }

    // The engine asks where to write it; what the shell answered, once it has.
    void decide(std::uint64_t id, const std::string& suggested) {
        app().decideDestination(webView(), id, suggested,
                                [this](const std::optional<std::string>& path) {
                                    // No path means that nothing is to be written; it is kept as
                                    // the word none so that the answers stay plain strings. This
                                    // may run long after decide has returned, once the dialog is
                                    // answered.
                                    answers.push_back(path.value_or("none"));
                                });
    }

    // The user answers the save dialog.
    void answerSaveDialog(const std::optional<std::string>& path) {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_FALSE(window().savePanels.empty());
        // The callback is moved out and its panel removed before the call, since pop_back destroys
        // the panel and the callback could itself change the list.
        auto done = std::move(window().savePanels.back().done);
        window().savePanels.pop_back();
        done(path);
    }

    std::vector<std::string> sheetTitles() const {
        std::vector<std::string> titles;
        for (const auto& sheet : fake.application.window->sheets) {
            titles.push_back(sheet.alert.messageText);
        }
        return titles;
    }

    std::uint64_t response = 0;
    std::vector<std::string> answers;
};

TEST_F(AttachmentDownloadsTest, OnlyTheWindowsViewSavesAndProfilesStillGoToTheLogger) {
    // A second view that is not the window's own. The same kind of attachment is let through there
    // and does not become a download.
    FakeWebView printing{fake.log, {}};
    EXPECT_EQ(
        app().decidePolicyForNavigationResponse(
            printing, {.mimeType = "text/plain", .mainFrame = true, .id = 1, .attachment = true}),
        ResponsePolicy::allow);

    auto profile = respond("application/x-artisan-profile");
    decide(profile, "roast.alog");
    // A profile needs no dialog: its path is answered straight away, and at the end it is opened
    // in the logger without a notification.
    EXPECT_TRUE(window().savePanels.empty());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].ends_with("/targets/roast.alog")) << answers[0];
    app().downloadDidFinish(webView(), profile, answers[0]);
    EXPECT_EQ(fake.artisan.opened.size(), 1u);
    EXPECT_TRUE(fake.notifications.delivered.empty());
}

TEST_F(AttachmentDownloadsTest, ConfirmedSaveIsWrittenThereAndItsNotificationOpensTheFolder) {
    auto id = respond();
    // The suggested name can carry folders. Only its last part may reach the dialog, so this one
    // is offered as notes.txt and cannot lead out of the folder the user sees.
    decide(id, "../../etc/notes.txt");
    ASSERT_EQ(window().savePanels.size(), 1u);
    EXPECT_EQ(window().savePanels[0].panel.suggestedName, "notes.txt");
    EXPECT_TRUE(answers.empty()) << "nothing is written before the user chose";
    // A file the user saves is not held to a profile's size.
    EXPECT_TRUE(app().downloadMayContinue(webView(), id, 0, std::uint64_t{2'000'000'000}));

    // The user changes the name in the dialog. From here on the chosen name counts, so the
    // notification says my notes.txt and not the suggested notes.txt.
    answerSaveDialog(std::string(downloads) + "/my notes.txt");
    EXPECT_EQ(answers, Texts{std::string(downloads) + "/my notes.txt"});
    app().downloadDidFinish(webView(), id, std::string(downloads) + "/my notes.txt");
    EXPECT_TRUE(fake.artisan.opened.empty());
    EXPECT_TRUE(sheetTitles().empty());
    ASSERT_EQ(fake.notifications.delivered.size(), 1u);
    EXPECT_EQ(fake.notifications.delivered[0].title, "Saved “my notes.txt”.");
    // The click opens the folder that holds the file, not the file itself, so the URL ends at
    // Downloads.
    fake.notifications.clickNotification();
    EXPECT_EQ(fake.system.openedURLs, Texts{"file:///home/tester/Downloads"});
}

TEST_F(AttachmentDownloadsTest, CancellingSavesNothingAndSaysNothing) {
    auto id = respond();
    decide(id, "notes.txt");
    answerSaveDialog(std::nullopt);
    EXPECT_EQ(answers, Texts{"none"});
    EXPECT_TRUE(fake.notifications.delivered.empty());
    EXPECT_TRUE(sheetTitles().empty());
    // No file was written, so there is nothing that may be removed.
    EXPECT_TRUE(fake.folderContents.removed.empty());
}

TEST_F(AttachmentDownloadsTest, AFailureSaysWhatAndWhereAndLeavesNothingUnderTheName) {
    auto id = respond();
    decide(id, "notes.txt");
    answerSaveDialog(std::string(downloads) + "/notes.txt");
    // The failure comes after the path was chosen, so the message can name both the file and its
    // folder.
    app().downloadDidFail(webView(), id, {.incomplete = true});
    EXPECT_EQ(sheetTitles(), Texts{"“notes.txt” could not be saved."});
    const auto& detail = window().sheets.back().alert.informativeText;
    EXPECT_NE(detail.find(downloads), std::string::npos) << detail;
    EXPECT_NE(detail.find("connection ended"), std::string::npos) << detail;
    // What had been written is deleted, or a cut-off file would pass for a complete one.
    EXPECT_EQ(fake.folderContents.removed, Texts{std::string(downloads) + "/notes.txt"});
    EXPECT_TRUE(fake.notifications.delivered.empty());
    EXPECT_TRUE(fake.artisan.opened.empty());

    // A transfer that breaks while the dialog is up, in Chinese: the offered name, then the
    // late answer writes nothing.
    settleLanguageAndNames({"zh_CN"}, BundleInfo());
    auto broken = respond();
    decide(broken, "beans.csv");
    app().downloadDidFail(webView(), broken, {.description = "Connection reset"});
    // The last sheet is meant, since the one of the first failure is still in the list.
    EXPECT_EQ(sheetTitles().back(), "没能保存“beans.csv”。");
    answerSaveDialog(std::string(downloads) + "/beans.csv");
    EXPECT_EQ(answers.back(), "none");
}

TEST_F(AttachmentDownloadsTest, AnEmptyFileIsSavedAllTheSame) {
    auto id = respond();
    decide(id, "empty.txt");
    answerSaveDialog(std::string(downloads) + "/empty.txt");
    fake.files.addFile(std::string(downloads) + "/empty.txt");
    // A download without any bytes is reported as a failure, but one marked as empty. It ends like
    // a successful save, with the notification and without an error sheet.
    app().downloadDidFail(webView(), id, {.empty = true});
    EXPECT_TRUE(sheetTitles().empty());
    ASSERT_EQ(fake.notifications.delivered.size(), 1u);
    EXPECT_EQ(fake.notifications.delivered[0].title, "Saved “empty.txt”.");
}

}  // namespace
}  // namespace hearthmill::test
