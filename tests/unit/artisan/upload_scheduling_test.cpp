/*
 * Checks what starts an upload run and when. The start of a watch, a folder event, a return to the
 * window and a page load each ask for a run after a short delay, and a later request takes the
 * place of a pending one. A run lists the folder, picks recordings past the server's mark and
 * posts them as one chain; requests made during a chain wait until it has ended. Switching the
 * server or going local ends the watch, pending runs and retries. All times are seconds on the
 * fake queue, so the due times can be compared exactly.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "unit/artisan/ArtisanTest.h"

namespace hearthmill::test {
namespace {

using platform::Cookie;

class UploadSchedulingTest : public ArtisanTest {
  protected:
    // Gives each test a server that saves whatever it gets after 0.1 s. Tests that need other
    // answers put in their own responder.
    void SetUp() override {
        ArtisanTest::SetUp();
        fake.http.responder = [](const platform::HttpRequest&) {
            return FakeHttpAnswer{platform::HttpResponse{200, R"({"saved": true})"}, 0.1};
        };
    }
};

TEST_F(UploadSchedulingTest, ALaterRequestReplacesAPendingOne) {
    fake.folderWatching.watchable.insert(folder);
    launchWithCookies();
    fake.queue.advance(1);
    ASSERT_EQ(listings(), 1) << "the start's own run";
    // The folder asks for a run in 3 s, the window half a second later for one in 1 s.
    fake.folderWatching.change(folder);
    fake.queue.advance(0.5);
    app().applicationDidBecomeActive();
    // The folder's run was due at 4 s, the window's is due at 2.5 s. A single entry shows that the
    // later request replaced the earlier one instead of standing beside it, even though it is due
    // sooner.
    EXPECT_EQ(fake.queue.pendingDueTimes(), std::vector<double>{2.5});
    fake.queue.advance(0.9);
    EXPECT_EQ(listings(), 1);
    fake.queue.advance(0.1);
    EXPECT_EQ(listings(), 2) << "1 s after the second request";
}

TEST_F(UploadSchedulingTest, FolderEventsASecondApartGiveOneRunThreeSecondsAfterTheLast) {
    fake.folderWatching.watchable.insert(folder);
    launchWithCookies();
    for (int second = 0; second < 10; ++second) {
        // The events come at 0 to 9 s, and each pushes the run 3 s ahead of itself. The first also
        // displaces the start's own run, due at 1 s, which is why nothing has been listed after
        // the loop.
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

    // Connecting again starts the watch again.
    connectTo(server);
    EXPECT_EQ(fake.folderWatching.watches.size(), 2u);
    EXPECT_EQ(fake.folderWatching.liveCount(), 1) << "the first watch was cancelled";
    fake.queue.advance(1);
    // Two starts, one listing: the run asked for by the second took the place of the first one's.
    EXPECT_EQ(listings(), 1);
}

TEST_F(UploadSchedulingTest, LocalModeWatchesNothingAndRunsNothing) {
    fake.folderWatching.watchable.insert(folder);
    addRecording("a.alog", 60);
    launchLocal();
    app().applicationDidBecomeActive();
    fake.queue.advance(60);
    EXPECT_TRUE(fake.folderWatching.watches.empty());
    EXPECT_EQ(listings(), 0);
}

TEST_F(UploadSchedulingTest, AStartOnAFolderThatCannotBeWatchedEndsTheWatchAndThePendingRun) {
    fake.folderWatching.watchable.insert(folder);
    launchWithCookies();
    ASSERT_EQ(fake.folderWatching.liveCount(), 1);
    // The folder went away; the next connection finds nothing to watch.
    fake.folderWatching.watchable.clear();
    connectTo(server);
    EXPECT_EQ(fake.folderWatching.liveCount(), 0);
    EXPECT_EQ(fake.folderWatching.watches.size(), 1u) << "no new watch";
    // An event on the folder whose watch was cancelled; it must not reach the shell.
    fake.folderWatching.change(folder);
    fake.queue.advance(60);
    EXPECT_EQ(listings(), 0) << "the start's pending run is off, and none follows";
}

TEST_F(UploadSchedulingTest, TheAutosavePathFromThePreferencesIsWatchedElseTheDocumentsFolder) {
    const std::string documents = "/home/tester/Documents";
    struct Case {
        const char* name;
        std::optional<std::string> preferences;
        std::string watched;
    };
    // A ~ is not expanded, and the space after it goes away as part of reading the settings value.
    // The \0 in the last row is an escape in the file, which decodes to a real NUL; such a value
    // falls back to the documents folder, as an absent or empty one does.
    const Case cases[] = {
        {"the path", "[General]\nautosavepath=/home/tester/roasts\n", folder},
        {"empty path", "[General]\nautosavepath=\n", documents},
        {"no key", "[General]\n", documents},
        {"empty file", "", documents},
        {"no file", std::nullopt, documents},
        {"used as written", "[General]\nautosavepath=~/roasts \n", "~/roasts"},
        {"a NUL makes it no path", "[General]\nautosavepath=/home/tester/ro\\0asts\n", documents},
    };
    for (const auto& c : cases) {
        // Each case has its own platform and shell, so the preferences are in place before the
        // launch and the log holds the events of this case alone.
        FakePlatform platform;
        platform.artisan.preferences = c.preferences;
        // Wrong choices are watchable too, among them the path with the NUL (20 characters, hence
        // the explicit length). A wrong choice then shows up in the log as a watch on the wrong
        // folder instead of as no watch at all.
        platform.folderWatching.watchable = {folder, documents, "~/roasts",
                                             std::string("/home/tester/ro\0asts", 20)};
        platform.defaults.strings["serverURL"] = server;
        auto shell = platform.makeDelegate();
        shell->applicationDidFinishLaunching();
        EXPECT_EQ(platform.log.startingWith({"watch "}),
                  std::vector<std::string>{"watch " + c.watched})
            << c.name;
        // Brings the start's own run, which must use the same folder as the watch.
        platform.queue.advance(1);
        EXPECT_EQ(platform.log.startingWith({"folder.list"}),
                  std::vector<std::string>{"folder.list " + c.watched})
            << c.name << ": the run looks there too";
    }
}

TEST_F(UploadSchedulingTest, SwitchingToThisComputerStopsTheWatcher) {
    provideProjectCode();
    fake.folderWatching.watchable.insert(folder);
    launchWithCookies();
    ASSERT_EQ(fake.folderWatching.liveCount(), 1);
    fake.application.choose("useThisMac");
    EXPECT_EQ(fake.folderWatching.liveCount(), 0);
    fake.folderWatching.change(folder);
    fake.queue.advance(60);
    EXPECT_EQ(listings(), 0) << "neither the start's run nor one of the folder";
}

TEST_F(UploadSchedulingTest, ARunPostsNewRecordingsOldestFirst) {
    launchWithCookies();
    // The mark lies between the file aged 200 s and the three younger ones, so the first counts as
    // sent although nothing else records it.
    fake.defaults.numbers[markKey] = FakeFolderContents::epoch - 100;
    addRecording("older.alog", 50);
    addRecording("sent before.alog", 200);
    addRecording("newest.alog", 10);
    addRecording("oldest.ALOG", 60);
    runAfterActivation();
    fake.queue.runUntilIdle();
    EXPECT_EQ(postedNames(),
              (std::vector<std::string>{"oldest.ALOG", "older.alog", "newest.alog"}));
    // The mark ends at the time of the newest recording posted, not at the time of the run.
    EXPECT_EQ(fake.defaults.number(markKey), FakeFolderContents::epoch - 10);
}

TEST_F(UploadSchedulingTest, AYoungRecordingWaitsForARunFiveSecondsLater) {
    launchWithCookies();
    // 4.9 s old when the run looks.
    addRecording("being written.alog", 3.9);
    runAfterActivation();
    // The run at 1 s finds the file 4.9 s old, under the limit of 5 s, and asks for another 5 s
    // later, at 6 s. By then the file is 9.9 s old.
    EXPECT_EQ(fake.queue.pendingDueTimes(), std::vector<double>{6.0});
    fake.queue.runReady();
    EXPECT_TRUE(postedNames().empty());
    EXPECT_EQ(fake.cookies.requestCount, 0) << "nothing to send, no cookies asked";
    fake.queue.advance(5);
    fake.queue.runUntilIdle();
    EXPECT_EQ(postedNames(), std::vector<std::string>{"being written.alog"});
}

// The logger may create a recording empty and fill it long after: the empty one waits without a
// run of its own, and the watch's report of the file closed after writing brings it.
TEST_F(UploadSchedulingTest, ARecordingFilledLaterIsSentAfterItsCloseIsReported) {
    fake.folderWatching.watchable.insert(folder);
    launchWithCookies();
    // A reference into the fake's folder, so the change to the entry further down is what the next
    // listing shows.
    auto& entries = fake.folderContents.folders[folder];
    entries.push_back({.name = "roast.alog", .modified = FakeFolderContents::epoch, .empty = true});
    fake.folderWatching.change(folder);
    // The event's run at 3 s finds the file empty and only 3 s old, which asks for one more run at
    // 8 s. That run finds it old enough but still empty and asks for no other, so the queue runs
    // dry.
    fake.queue.advance(60);
    EXPECT_TRUE(postedNames().empty());
    EXPECT_EQ(fake.queue.pendingCount(), 0u) << "nothing waits for the empty one";

    entries[0] = {.name = "roast.alog", .modified = FakeFolderContents::epoch + 60};
    fake.folderWatching.change(folder);
    fake.queue.advance(7.9);
    EXPECT_TRUE(postedNames().empty()) << "5 s old only at 65 s, after the run at 63 s";
    // The run at 63 s saw a file 3 s old and asked for another 5 s later. That one is due at 68 s,
    // and this step goes from 67.9 s to 68.1 s.
    fake.queue.advance(0.2);
    EXPECT_EQ(postedNames(), std::vector<std::string>{"roast.alog"});
}

TEST_F(UploadSchedulingTest, ARunWithoutAListingDoesNothing) {
    launchWithCookies();
    // With the folder gone the listing is still attempted, and so counted, but gives nothing. The
    // run must end there, before it asks for cookies.
    fake.folderContents.folders.clear();
    runAfterActivation();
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
    // The host must match exactly, apart from the leading dot of a Domain cookie. Cookies of the
    // parent domain, of a subdomain, and of the same name in capitals are left out.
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
        // The cases share one shell, so mark, requests and files of the previous case are removed
        // first.
        fake.defaults.numbers.clear();
        fake.http.requests.clear();
        fake.folderContents.folders[folder] = {};
        addRecording("a.alog", 60);
        fake.cookies.cookies = c.cookies;
        runAfterActivation();
        fake.queue.runUntilIdle();
        // The upload goes out even when no cookie fits; it then simply has no Cookie header, and
        // the server decides.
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
    // This mark is later than the recording's time. If the shell used it for the address with the
    // trailing slash, a.alog would count as sent and nothing would be posted.
    fake.defaults.numbers["uploadedUntil-http://roaster.local:8765"] = FakeFolderContents::epoch;
    launchWithCookies();
    addRecording("a.alog", 60);
    runAfterActivation();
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

    // Called once for each upload. It raises the count now and queues the drop, so most keeps the
    // highest number of uploads held at the same time.
    FakeHttpAnswer operator()(FakeMainQueue& queue) {
        most = std::max(most, ++inFlight);
        // The drop comes 0.01 s before the answer, since the next upload may start as soon as the
        // answer is there and would otherwise be counted as a second one. The task keeps a pointer
        // to this inbox, which must therefore outlive the queued task.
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
    // The start's own run is due at 1 s. It posts a.alog, whose answer comes at 11 s.
    fake.queue.advance(1);
    ASSERT_EQ(postedNames(), std::vector<std::string>{"a.alog"});

    // Every trigger while the chain waits for its answers: a page load, the folder, the
    // window.
    fake.queue.advance(4);
    app().didFinishNavigation(webView());
    fake.queue.advance(2);
    fake.folderWatching.change(folder);
    // Added at 7 s, after the chain made its list, so d.alog can be posted only by another run.
    // That run begins from the mark the chain has left, which is why a, b and c are not sent
    // twice.
    addRecording("d.alog", 20);
    fake.queue.advance(4);
    app().applicationDidBecomeActive();
    fake.queue.runUntilIdle();

    EXPECT_EQ(postedNames(), (std::vector<std::string>{"a.alog", "b.alog", "c.alog", "d.alog"}))
        << "each once; the one that came meanwhile after the chain";
    EXPECT_EQ(inbox.most, 1);
    // The age is counted from the moment the file is added, at 7 s, which gives epoch + 7 - 20.
    EXPECT_EQ(fake.defaults.number(markKey), FakeFolderContents::epoch + 7 - 20);
}

TEST_F(UploadSchedulingTest, SwitchingTheServerEndsTheOldOnesChain) {
    const std::string other = "http://other.local:8765/";
    launchWithCookies();
    SlowInbox inbox;
    fake.http.responder = [&](const platform::HttpRequest&) { return inbox(fake.queue); };
    addRecording("a.alog", 60);
    addRecording("b.alog", 50);
    runAfterActivation();
    fake.queue.advance(4);
    // The switch comes at 5 s, while a.alog is still waiting for the old server's answer due at 11
    // s. The request is not taken back, but b.alog must not follow it to the old address.
    connectTo(other);
    runAfterActivation();
    fake.queue.runUntilIdle();

    std::vector<std::string> toOld;
    std::vector<std::string> toOther;
    for (const auto& request : fake.http.requests) {
        auto name = request.bodyFile->substr(request.bodyFile->rfind('/') + 1);
        (request.url.starts_with(server) ? toOld : toOther).push_back(name);
    }
    EXPECT_EQ(toOld, std::vector<std::string>{"a.alog"}) << "its answer came, nothing more";
    // The new server has no mark yet, so it gets both files, including the one the old server
    // took.
    EXPECT_EQ(toOther, (std::vector<std::string>{"a.alog", "b.alog"}));
    EXPECT_EQ(fake.defaults.number(markKey), FakeFolderContents::epoch - 60)
        << "the old server's answer moves its own mark";
    EXPECT_EQ(fake.defaults.number("uploadedUntil-" + other), FakeFolderContents::epoch - 50);
}

TEST_F(UploadSchedulingTest, AChainThatStopsShortIsTriedAgainByItself) {
    launchWithCookies();
    int status = 503;
    std::vector<double> sentAt;
    // The captures are references, so the change of status further down takes effect at the next
    // request, and each post notes its time.
    fake.http.responder = [&](const platform::HttpRequest&) {
        sentAt.push_back(fake.queue.now());
        return FakeHttpAnswer::status(status);
    };
    addRecording("a.alog", 60);
    runAfterActivation();
    fake.queue.advance(1710);
    // The gaps are the steps of uploadRetryDelay: 30, 60, 120, 300, 600 and 600 s. They grow
    // because each stop in a row raises the count of earlier stops.
    EXPECT_EQ(sentAt, (std::vector<double>{1, 31, 91, 211, 511, 1111, 1711}));
    // The next try is 1711 + 600 = 2311. The first notice came at 601 s, ten minutes after the
    // first failure, so the next is due at 4201 s.
    EXPECT_EQ(fake.queue.pendingDueTimes(), (std::vector<double>{2311, 4201}))
        << "the next try, and the next hour's notice of the recording still waiting";
    EXPECT_FALSE(fake.defaults.number(markKey));

    // Once a try gets through, nothing more is tried.
    status = 200;
    sentAt.clear();
    fake.queue.advance(600);
    EXPECT_EQ(sentAt, std::vector<double>{2311});
    // The success ends both timers, the retry and the notice that was due at 4201 s.
    EXPECT_EQ(fake.queue.pendingCount(), 0u) << "nothing waits, nothing retries";
}

TEST_F(UploadSchedulingTest, RetriesEndWithTheServerShown) {
    provideProjectCode();
    launchWithCookies();
    fake.http.responder = [](const platform::HttpRequest&) { return FakeHttpAnswer::none(); };
    addRecording("a.alog", 60);
    runAfterActivation();
    ASSERT_EQ(fake.http.requests.size(), 1u);
    // The first upload got no answer, so a retry is pending. Going local must cancel it; an hour
    // would otherwise hold several more tries.
    fake.application.choose("useThisMac");
    fake.queue.advance(3600);
    std::size_t uploads = 0;
    for (const auto& request : fake.http.requests) {
        // Only requests with a body file are uploads. Others that may be recorded after the switch
        // must not count.
        uploads += request.bodyFile ? 1 : 0;
    }
    EXPECT_EQ(uploads, 1u);
}

}  // namespace
}  // namespace hearthmill::test
