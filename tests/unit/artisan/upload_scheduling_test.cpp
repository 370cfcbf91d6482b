#include <string>
#include <vector>

#include "unit/artisan/ArtisanTest.h"

namespace hearthmill::test {
namespace {

using platform::Cookie;

class UploadSchedulingTest : public ArtisanTest {
  protected:
    void SetUp() override {
        ArtisanTest::SetUp();
        fake.http.responder = [](const platform::HttpRequest&) {
            return FakeHttpAnswer{platform::HttpResponse{200, R"({"saved": true})"}, 0.1};
        };
    }
};

TEST_F(UploadSchedulingTest, ALaterRequestReplacesAPendingOne) {
    launchWithCookies();
    app().scheduleUpload(3);
    fake.queue.advance(0.5);
    app().scheduleUpload(1);
    EXPECT_EQ(fake.queue.pendingDueTimes(), std::vector<double>{1.5});
    fake.queue.advance(0.9);
    EXPECT_EQ(listings(), 0);
    fake.queue.advance(0.1);
    EXPECT_EQ(listings(), 1) << "1 s after the second request";
}

TEST_F(UploadSchedulingTest, FolderEventsASecondApartGiveOneRunThreeSecondsAfterTheLast) {
    fake.folderWatching.watchable.insert(folder);
    launchWithCookies();
    for (int second = 0; second < 10; ++second) {
        fake.folderWatching.change(folder);
        fake.queue.advance(1);
    }
    EXPECT_EQ(listings(), 0);
    fake.queue.advance(1.9);
    EXPECT_EQ(listings(), 0);
    fake.queue.advance(0.1);
    EXPECT_EQ(listings(), 1) << "at 12 s, three seconds after the event at 9 s";
}

TEST_F(UploadSchedulingTest, EveryStartThatWatchesRunsOnceASecondLater) {
    fake.folderWatching.watchable.insert(folder);
    launchWithCookies();
    EXPECT_EQ(fake.folderWatching.liveCount(), 1);
    EXPECT_EQ(fake.queue.pendingDueTimes(), std::vector<double>{1.0});

    app().startWatching();
    EXPECT_EQ(fake.folderWatching.watches.size(), 2u);
    EXPECT_EQ(fake.folderWatching.liveCount(), 1) << "the first watch was cancelled";
    fake.queue.advance(1);
    EXPECT_EQ(listings(), 1);
}

TEST_F(UploadSchedulingTest, StartWithoutAFolderToWatchMakesNoWatcherAndNoRun) {
    struct Case {
        const char* name;
        bool remote;
        bool watchable;
    };
    const Case cases[] = {
        {"local mode", false, true},
        {"folder missing or unreadable", true, false},
    };
    for (const auto& c : cases) {
        FakePlatform platform;
        platform.artisan.preferences = fake.artisan.preferences;
        if (c.remote) {
            platform.defaults.strings["serverURL"] = server;
        }
        auto shell = platform.makeDelegate();
        shell->scheduleUpload(3);
        platform.folderWatching.watchable.insert(folder);
        shell->watcher = platform.folderWatching.watch(folder, [] {});
        if (!c.watchable) {
            platform.folderWatching.watchable.clear();
        }

        shell->startWatching();

        EXPECT_EQ(shell->watcher, nullptr) << c.name;
        EXPECT_EQ(platform.folderWatching.liveCount(), 0) << c.name;
        EXPECT_EQ(platform.queue.pendingCount(), 0u) << c.name << ": the pending run is off";
    }
}

TEST_F(UploadSchedulingTest, EmptyOrAbsentAutosavePathWatchesTheDocumentsFolder) {
    for (const char* preferences : {"[General]\nautosavepath=\n", "[General]\n", ""}) {
        fake.artisan.preferences = preferences;
        EXPECT_EQ(app().artisanAutosaveFolder(), "/home/tester/Documents") << preferences;
    }
    fake.artisan.preferences.reset();
    EXPECT_EQ(app().artisanAutosaveFolder(), "/home/tester/Documents");
    fake.artisan.preferences = "[General]\nautosavepath=~/roasts \n";
    EXPECT_EQ(app().artisanAutosaveFolder(), "~/roasts") << "used as written";
}

TEST_F(UploadSchedulingTest, SwitchingToThisComputerStopsTheWatcher) {
    provideProjectCode();
    fake.folderWatching.watchable.insert(folder);
    launchWithCookies();
    ASSERT_EQ(fake.folderWatching.liveCount(), 1);
    fake.application.choose("useThisMac");
    EXPECT_EQ(fake.folderWatching.liveCount(), 0);
    EXPECT_EQ(app().watcher, nullptr);
}

TEST_F(UploadSchedulingTest, ARunPostsNewRecordingsOldestFirst) {
    launchWithCookies();
    fake.defaults.numbers[markKey] = FakeFolderContents::epoch - 100;
    addRecording("older.alog", 50);
    addRecording("sent before.alog", 200);
    addRecording("newest.alog", 10);
    addRecording("oldest.ALOG", 60);
    app().uploadNewRecordings();
    fake.queue.runUntilIdle();
    EXPECT_EQ(postedNames(),
              (std::vector<std::string>{"oldest.ALOG", "older.alog", "newest.alog"}));
    EXPECT_EQ(fake.defaults.number(markKey), FakeFolderContents::epoch - 10);
}

TEST_F(UploadSchedulingTest, AYoungRecordingWaitsForARunFiveSecondsLater) {
    launchWithCookies();
    addRecording("being written.alog", 4.9);
    app().uploadNewRecordings();
    EXPECT_EQ(fake.queue.pendingDueTimes(), std::vector<double>{5.0});
    fake.queue.runReady();
    EXPECT_TRUE(postedNames().empty());
    EXPECT_EQ(fake.cookies.requestCount, 0) << "nothing to send, no cookies asked";
    fake.queue.advance(5);
    fake.queue.runUntilIdle();
    EXPECT_EQ(postedNames(), std::vector<std::string>{"being written.alog"});
}

TEST_F(UploadSchedulingTest, RunsWithoutServerOrListingDoNothing) {
    addRecording("a.alog", 60);
    app().uploadNewRecordings();
    EXPECT_EQ(listings(), 0) << "local mode";

    launchWithCookies();
    fake.folderContents.folders.clear();
    app().uploadNewRecordings();
    fake.queue.runUntilIdle();
    EXPECT_EQ(listings(), 1);
    EXPECT_TRUE(fake.http.requests.empty());
    EXPECT_EQ(fake.cookies.requestCount, 0);
}

TEST_F(UploadSchedulingTest, OnlyTheServerHostsOwnCookiesGoAlong) {
    struct Case {
        const char* name;
        std::vector<Cookie> cookies;
        std::optional<std::string> header;
    };
    const Case cases[] = {
        {"host-only and Domain cookies of the host",
         {{"a", "1", "roaster.local", "/"}, {"b", "2", ".roaster.local", "/"}},
         "a=1; b=2"},
        {"parent domain and other hosts stay behind",
         {{"p", "1", ".local", "/"},
          {"o", "2", "other.local", "/"},
          {"s", "3", "x.roaster.local", "/"},
          {"c", "4", "ROASTER.local", "/"}},
         std::nullopt},
        {"no cookies", {}, std::nullopt},
    };
    launchWithCookies();
    for (const auto& c : cases) {
        fake.defaults.numbers.clear();
        fake.http.requests.clear();
        fake.folderContents.folders[folder] = {};
        addRecording("a.alog", 60);
        fake.cookies.cookies = c.cookies;
        app().uploadNewRecordings();
        fake.queue.runUntilIdle();
        ASSERT_EQ(fake.http.requests.size(), 1u) << c.name;
        std::optional<std::string> header;
        for (const auto& [name, value] : fake.http.requests[0].headers) {
            if (name == "Cookie") {
                header = value;
            }
        }
        EXPECT_EQ(header, c.header) << c.name;
    }
}

TEST_F(UploadSchedulingTest, EachServerAddressHasItsOwnMark) {
    fake.defaults.numbers["uploadedUntil-http://roaster.local:8765"] = FakeFolderContents::epoch;
    launchWithCookies();
    addRecording("a.alog", 60);
    app().uploadNewRecordings();
    fake.queue.runUntilIdle();
    EXPECT_EQ(postedNames(), std::vector<std::string>{"a.alog"})
        << "the address without the trailing / is another server key";
    EXPECT_EQ(fake.defaults.number(markKey), FakeFolderContents::epoch - 60);
}

}  // namespace
}  // namespace hearthmill::test
