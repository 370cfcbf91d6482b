#include <algorithm>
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

// A server that answers every upload after the given seconds, 200 "saved", and counts how
// many uploads it holds at once.
struct SlowInbox {
    double answerAfter = 10;
    int inFlight = 0;
    int most = 0;

    FakeHttpAnswer operator()(FakeMainQueue& queue) {
        most = std::max(most, ++inFlight);
        queue.asyncAfter(answerAfter - 0.01, [this] { --inFlight; });
        return FakeHttpAnswer{platform::HttpResponse{200, R"({"saved": true})"}, answerAfter};
    }
};

TEST_F(UploadSchedulingTest, ARunAskedForDuringAChainStartsAfterItFromItsMark) {
    fake.folderWatching.watchable.insert(folder);
    launchWithCookies();
    SlowInbox inbox;
    fake.http.responder = [&](const platform::HttpRequest&) { return inbox(fake.queue); };
    addRecording("a.alog", 60);
    addRecording("b.alog", 50);
    addRecording("c.alog", 40);
    fake.queue.advance(1);
    ASSERT_EQ(postedNames(), std::vector<std::string>{"a.alog"});

    // Every trigger while the chain waits for its answers: a page load, the folder, the
    // window, a run of its own.
    fake.queue.advance(4);
    app().didFinishNavigation(webView());
    fake.queue.advance(2);
    fake.folderWatching.change(folder);
    addRecording("d.alog", 20);
    fake.queue.advance(4);
    app().applicationDidBecomeActive();
    app().uploadNewRecordings();
    fake.queue.runUntilIdle();

    EXPECT_EQ(postedNames(), (std::vector<std::string>{"a.alog", "b.alog", "c.alog", "d.alog"}))
        << "each once; the one that came meanwhile after the chain";
    EXPECT_EQ(inbox.most, 1);
    EXPECT_EQ(fake.defaults.number(markKey), FakeFolderContents::epoch + 7 - 20);
}

TEST_F(UploadSchedulingTest, SwitchingTheServerEndsTheOldOnesChain) {
    const std::string other = "http://other.local:8765/";
    launchWithCookies();
    SlowInbox inbox;
    fake.http.responder = [&](const platform::HttpRequest&) { return inbox(fake.queue); };
    addRecording("a.alog", 60);
    addRecording("b.alog", 50);
    app().uploadNewRecordings();
    fake.queue.advance(5);
    app().connectTo({.button = 0, .fieldText = other});
    app().uploadNewRecordings();
    fake.queue.runUntilIdle();

    std::vector<std::string> toOld;
    std::vector<std::string> toOther;
    for (const auto& request : fake.http.requests) {
        auto name = request.bodyFile->substr(request.bodyFile->rfind('/') + 1);
        (request.url.starts_with(server) ? toOld : toOther).push_back(name);
    }
    EXPECT_EQ(toOld, std::vector<std::string>{"a.alog"}) << "its answer came, nothing more";
    EXPECT_EQ(toOther, (std::vector<std::string>{"a.alog", "b.alog"}));
    EXPECT_EQ(fake.defaults.number(markKey), FakeFolderContents::epoch - 60)
        << "the old server's answer moves its own mark";
    EXPECT_EQ(fake.defaults.number("uploadedUntil-" + other), FakeFolderContents::epoch - 50);
}

TEST_F(UploadSchedulingTest, AChainThatStopsShortIsTriedAgainByItself) {
    launchWithCookies();
    int status = 503;
    std::vector<double> sentAt;
    fake.http.responder = [&](const platform::HttpRequest&) {
        sentAt.push_back(fake.queue.now());
        return FakeHttpAnswer::status(status);
    };
    addRecording("a.alog", 60);
    app().uploadNewRecordings();
    fake.queue.advance(1710);
    EXPECT_EQ(sentAt, (std::vector<double>{0, 30, 90, 210, 510, 1110, 1710}));

    EXPECT_EQ(app().lastUploadStop(markKey), (UploadStop{UploadStop::Reason::answered, 503}));
    // Once a try gets through, nothing more is tried.
    status = 200;
    sentAt.clear();
    fake.queue.advance(600);
    EXPECT_EQ(sentAt, std::vector<double>{2310});
    EXPECT_EQ(fake.queue.pendingCount(), 0u) << "nothing waits, nothing retries";
    EXPECT_EQ(app().lastUploadStop(markKey), std::nullopt);
}

TEST_F(UploadSchedulingTest, RetriesEndWithTheServerShown) {
    provideProjectCode();
    launchWithCookies();
    fake.http.responder = [](const platform::HttpRequest&) { return FakeHttpAnswer::none(); };
    addRecording("a.alog", 60);
    app().uploadNewRecordings();
    fake.queue.advance(1);
    ASSERT_EQ(fake.http.requests.size(), 1u);
    fake.application.choose("useThisMac");
    fake.queue.advance(3600);
    std::size_t uploads = 0;
    for (const auto& request : fake.http.requests) {
        uploads += request.bodyFile ? 1 : 0;
    }
    EXPECT_EQ(uploads, 1u);
}

}  // namespace
}  // namespace hearthmill::test
