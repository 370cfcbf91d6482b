/*
 * Follows a roast profile from the server's response to the logger program. The response policy
 * turns the profile type into a download, the destination is chosen in the targets folder, the
 * size is watched, and a finished file is handed over as a template URL. The logger's answer comes
 * later and leads to a notification or to a sheet. Alongside this the shell keeps a flag for the
 * main frame's download, which suppresses the message page for the load failure that such a
 * download causes.
 */
#include <cstdint>
#include <optional>
#include <string>

#include "app/Texts.h"
#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

using platform::ResponsePolicy;

class ProfileHandOffTest : public ShellTest {
  protected:
    static std::string targets() {
        return "/home/tester/.local/share/" + AppDelegate::folderName() + "/targets";
    }

    // Whether a main-frame load failing now passes without the message page, as it does while
    // the main frame's response is a profile being downloaded. The failure ends that state.
    bool profileDownloadCoversTheFailure() {
        // The message page arrives as one more HTML load, so an unchanged count means the failure
        // was passed over. Asking also uses up the flag, so a test that needs it again has to set
        // it again.
        auto before = webView().htmlLoads.size();
        app().didFailNavigation(webView(), {.description = "Frame load interrupted"});
        return webView().htmlLoads.size() == before;
    }

    // The main frame's response is a profile (or not): the state a test starts from.
    void mainFrameResponse(bool profile, std::uint64_t id) {
        // The id ties the flag to this response; downloads report their end under the same number.
        app().decidePolicyForNavigationResponse(
            webView(), {.mimeType = profile ? "application/x-artisan-profile" : "text/html",
                        .mainFrame = true,
                        .id = id});
    }
};

TEST_F(ProfileHandOffTest, OnlyTheProfileTypeBecomesADownload) {
    struct Case {
        std::optional<std::string> mimeType;
        ResponsePolicy policy;
    };
    // The comparison is exact, including case: the capitalised spelling of the same type is shown
    // as a page, not downloaded.
    const Case cases[] = {
        {"application/x-artisan-profile", ResponsePolicy::download},
        {"Application/X-Artisan-Profile", ResponsePolicy::allow},
        {"application/octet-stream", ResponsePolicy::allow},
        {"text/html", ResponsePolicy::allow},
        {std::nullopt, ResponsePolicy::allow},
    };
    launchRemote();
    for (const auto& c : cases) {
        for (bool mainFrame : {true, false}) {
            SCOPED_TRACE(c.mimeType.value_or("none") + (mainFrame ? " main frame" : " frame"));
            // Each case begins with the flag opposite to what the policy under test would set. A
            // main-frame response must therefore change it, while a sub-frame response must leave
            // it as it was.
            const bool before = c.policy == ResponsePolicy::allow;
            mainFrameResponse(before, 3);
            EXPECT_EQ(app().decidePolicyForNavigationResponse(
                          webView(), {.mimeType = c.mimeType, .mainFrame = mainFrame, .id = 4}),
                      c.policy);
            // A sub-frame's load reports no failure for the flag to cover.
            EXPECT_EQ(profileDownloadCoversTheFailure(),
                      mainFrame ? c.policy == ResponsePolicy::download : before);
        }
    }
}

TEST_F(ProfileHandOffTest, ProfilesLargerThan64MiBAreStopped) {
    constexpr std::uint64_t limit = std::uint64_t{64} * 1024 * 1024;
    struct Case {
        std::uint64_t received;
        std::optional<std::uint64_t> declared;
        bool continues;
    };
    // Exactly 67,108,864 bytes may pass and one more may not. Either number is enough to stop: a
    // declared size stops the download before the first byte, and the received count does so when
    // no size was declared.
    const Case cases[] = {
        {0, std::nullopt, true},       {0, limit, true},
        {0, limit + 1, false},         {0, 2'000'000'000, false},
        {limit, std::nullopt, true},   {limit + 1, std::nullopt, false},
        {limit + 1, limit + 1, false}, {100, 200, true},
    };
    launchRemote();
    for (const auto& c : cases) {
        EXPECT_EQ(app().downloadMayContinue(webView(), 1, c.received, c.declared), c.continues)
            << c.received << " of " << c.declared.value_or(0);
    }
}

TEST_F(ProfileHandOffTest, TheFlagEndsWithTheMainFrameDownloadWhicheverWayItEnds) {
    enum class End { finished, failed, tooLarge };
    launchRemote();
    for (End end : {End::finished, End::failed, End::tooLarge}) {
        // Set anew for each ending, since the check at the end of the loop clears the flag.
        mainFrameResponse(true, 7);
        switch (end) {
            case End::finished:
                app().downloadDidFinish(webView(), 7, targets() + "/a.alog");
                break;
            case End::failed:
                app().downloadDidFail(webView(), 7, {.description = "Download was cancelled"});
                break;
            case End::tooLarge:
                app().downloadDidFail(webView(), 7, {.tooLarge = true});
                break;
        }
        EXPECT_FALSE(profileDownloadCoversTheFailure()) << static_cast<int>(end);
    }

    // The end of an older download leaves the newer navigation's flag alone.
    mainFrameResponse(true, 9);
    // Download 8 ends while navigation 9 holds the flag; the ids differ, so the failure that
    // belongs to 9 is still covered.
    app().downloadDidFinish(webView(), 8, targets() + "/b.alog");
    EXPECT_TRUE(profileDownloadCoversTheFailure());
    // The check above used up the flag. This time the ids match, and an incomplete download ends
    // the state like the other failures.
    mainFrameResponse(true, 9);
    app().downloadDidFail(webView(), 9, {.incomplete = true});
    EXPECT_FALSE(profileDownloadCoversTheFailure());
}

TEST_F(ProfileHandOffTest, DestinationLiesDirectlyInTargetsAndReplacesAFileThere) {
    launchRemote();
    std::string destination;
    // The completion runs before decideDestination returns, as the check right after it relies on.
    // The initial empty string would show that it was never called, and "none" that the download
    // was refused.
    app().decideDestination(
        webView(), 1, "../../evil/roast.alog",
        [&](const std::optional<std::string>& path) { destination = path.value_or("none"); });
    EXPECT_EQ(destination, targets() + "/roast.alog");
    EXPECT_EQ(fake.files.createdDirectories.back(), targets()) << "made with its parents";
    // A file of that name is removed before the download begins, so a second download of the same
    // profile takes its place instead of colliding with it.
    EXPECT_EQ(fake.folderContents.removed, std::vector<std::string>{destination});
}

TEST_F(ProfileHandOffTest, FinishedProfileOpensInTheLoggerAsATemplate) {
    launchRemote();
    app().downloadDidFinish(webView(), 1, targets() + "/My Roast \"A\".alog");
    ASSERT_EQ(fake.artisan.opened.size(), 1u);
    // Without a bundle entry the program is called by its plain name.
    EXPECT_EQ(fake.artisan.opened[0].first, "artisan");
    EXPECT_EQ(fake.artisan.opened[0].second,
              "file://" + targets() + "/My%20Roast%20%22A%22.alog?template");

    // A download may finish without a path; the count stays at one from the hand-off above.
    app().downloadDidFinish(webView(), 1, std::nullopt);
    EXPECT_EQ(fake.artisan.opened.size(), 1u) << "no file, no hand-off";
}

TEST_F(ProfileHandOffTest, TheBundleNamesTheLoggerProgram) {
    // The bundle has to be in place before the launch for its command to replace the default.
    useMainBundle(R"({"ArtisanCommand": "/opt/artisan/bin/artisan"})");
    launchRemote();
    app().downloadDidFinish(webView(), 1, "/t/a.alog");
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
    // A specific reason wins over the engine's description: the case with both tooLarge and a
    // description shows the text about the size. A bare description is passed on untranslated,
    // under a translated heading.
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
        {{"en"},
         {.tooLarge = true, .description = "Download was cancelled by the user"},
         "The profile could not be fetched.",
         "The file is too large to be a profile."},
        {{"zh"}, {.tooLarge = true}, "没能取到曲线文件。", "这个文件太大，不像是烘焙曲线。"},
    };
    for (const auto& c : cases) {
        // The language is settled before the shell is created, so that its texts come out in the
        // language of the case.
        settleTexts(c.languages);
        FakePlatform platform;
        auto shell = platform.makeDelegate();
        shell->applicationDidFinishLaunching();
        shell->downloadDidFail(*platform.application.webView, 1, c.failure);
        auto& sheets = platform.application.window->sheets;
        // Fatal, because the checks below read sheets[0]. The notice is a sheet on the window, and
        // the logger must not have been asked to open anything.
        ASSERT_EQ(sheets.size(), 1u) << c.message;
        EXPECT_EQ(sheets[0].alert.messageText, c.message);
        EXPECT_EQ(sheets[0].alert.informativeText, c.detail);
        EXPECT_TRUE(sheets[0].alert.buttons.empty()) << "the platform's single default button";
        EXPECT_TRUE(platform.artisan.opened.empty());
    }
}

TEST_F(ProfileHandOffTest, AStartedLoggerIsToldOfInANotificationTakenBackOnReturn) {
    struct Case {
        std::vector<std::string> languages;
        std::string title;
    };
    const Case cases[] = {
        {{"en"}, "Opened “Ethiopia Light.alog” in Artisan."},
        {{"zh"}, "已在 Artisan 中打开“Ethiopia Light.alog”。"},
    };
    for (const auto& c : cases) {
        settleTexts(c.languages);
        FakePlatform platform;
        auto shell = platform.makeDelegate();
        shell->applicationDidFinishLaunching();
        shell->downloadDidFinish(*platform.application.webView, 1,
                                 targets() + "/Ethiopia Light.alog");
        EXPECT_TRUE(platform.notifications.delivered.empty()) << "not before the answer";
        // The fake logger answers only when told to, which separates the request from its outcome:
        // until this line the shell cannot know whether the program started.
        platform.artisan.answer(true);
        ASSERT_EQ(platform.notifications.delivered.size(), 1u);
        EXPECT_EQ(platform.notifications.delivered[0].title, c.title);
        EXPECT_FALSE(platform.notifications.delivered[0].defaultSound);
        EXPECT_TRUE(platform.application.window->sheets.empty());
        // Coming back to the shell withdraws the notification by the identifier it was posted
        // under.
        shell->applicationDidBecomeActive();
        EXPECT_TRUE(
            platform.log.contains("notifications.remove " + platform.notifications.identifiers[0]));
    }
}

TEST_F(ProfileHandOffTest, ALoggerThatCannotStartLeavesASheetThatOpensTheFolder) {
    struct Case {
        std::vector<std::string> languages;
        std::string message;
        std::string detail;
        std::string button;
        std::string note;
    };
    const std::string saved = targets() + "/Ethiopia Light.alog";
    const Case cases[] = {
        {{"en"},
         "Artisan could not be started.",
         "The profile was saved as " + saved + ".",
         "Open Folder",
         "The folder could not be opened. It is this one:"},
        {{"zh"},
         "无法启动 Artisan。",
         "曲线已保存为 " + saved + "。",
         "打开文件夹",
         "无法打开文件夹。它在这里："},
    };
    for (const auto& c : cases) {
        settleTexts(c.languages);
        FakePlatform platform;
        auto shell = platform.makeDelegate();
        shell->applicationDidFinishLaunching();
        shell->downloadDidFinish(*platform.application.webView, 1, saved);
        // The file is already saved when the start fails, so the sheet has to say where it is and
        // offer a way to reach it.
        platform.artisan.answer(false);
        EXPECT_TRUE(platform.notifications.delivered.empty());
        auto& sheets = platform.application.window->sheets;
        ASSERT_EQ(sheets.size(), 1u);
        const auto& alert = sheets[0].alert;
        EXPECT_EQ(alert.messageText, c.message);
        EXPECT_EQ(alert.informativeText, c.detail);
        EXPECT_TRUE(alert.selectableDetail) << "the path can be copied";
        ASSERT_TRUE(alert.sideButton);
        EXPECT_EQ(alert.sideButton->title, c.button);

        // Collects what the side button writes into the open sheet: a message and a text that can
        // be selected.
        std::vector<std::pair<std::string, std::string>> notes;
        alert.sideButton->perform(
            [&notes](const std::string& message, const std::string& selectable) {
                notes.emplace_back(message, selectable);
            });
        // The button opens the folder, not the profile in it, and passes it on as a file URL.
        EXPECT_EQ(platform.system.openedURLs, std::vector<std::string>{"file://" + targets()});
        ASSERT_EQ(platform.system.openAnswers.size(), 1u);
        // The desktop's answer also comes later. If the folder opened, the sheet gets no note.
        platform.system.openAnswers[0](true);
        EXPECT_TRUE(notes.empty());
        // A desktop without a file manager: the box names the folder instead.
        alert.sideButton->perform(
            [&notes](const std::string& message, const std::string& selectable) {
                notes.emplace_back(message, selectable);
            });
        // Index 1 is the answer to the second press. The note then carries the folder as a plain
        // path, which is of more use to a reader than the URL.
        platform.system.openAnswers[1](false);
        EXPECT_EQ(notes, (std::vector<std::pair<std::string, std::string>>{{c.note, targets()}}));
    }
}

TEST_F(ProfileHandOffTest, AnAnswerAfterTheShellEndedIsDropped) {
    launchRemote();
    app().downloadDidFinish(webView(), 1, targets() + "/a.alog");
    // Ends the shell while the logger's answer is still pending; the fake keeps the callback and
    // will still call it.
    delegate.reset();
    // The window went with the shell: nothing may be shown or posted for the late answer.
    fake.log.clear();
    fake.artisan.answer(false);
    EXPECT_EQ(fake.log.startingWith({"window.", "notifications."}), std::vector<std::string>{});
}

}  // namespace
}  // namespace hearthmill::test
