/*
 * Follows one upload chain from its first request to its end: recordings are posted one after
 * another, and each answer decides whether the chain goes on, whether the stored mark moves and
 * whether the page reloads. The fixture scripts the server's answers and runs the chain on the
 * fake queue's clock, so delays cost no real time. The mark is the time up to which recordings are
 * done with; it may pass a time only when each recording of that time has been answered, or a
 * later run would skip the rest.
 */
#include <optional>
#include <string>
#include <vector>

#include "unit/artisan/ArtisanTest.h"

namespace hearthmill::test {
namespace {

struct Answer {
    std::optional<int> status;  // none: the transfer failed
    std::string body;
};

// Both 200 answers count as sent and let the mark move. They differ in the reload, which needs at
// least one "saved": true.
const Answer saved{200, R"({"saved": true})"};
const Answer known{200, R"({"saved": false})"};
const Answer refused{400, R"({"error": "not a recording"})"};
const Answer broken{500, ""};
const Answer lost{std::nullopt, ""};

class UploadChainTest : public ArtisanTest {
  protected:
    // Runs a whole chain over recordings of these times (named r0, r1, …) with these answers;
    // requests beyond the answers fail. A mark given is stored once the first request is under
    // way, as if another writer had moved it meanwhile.
    void runChain(const std::vector<double>& times, std::vector<Answer> answers,
                  std::optional<double> storedMark = std::nullopt) {
        // The lambda owns a copy of the answers and its own counter, and is mutable so that the
        // counter lives on from one request to the next. Past the end of the list it gives lost,
        // so an unexpected extra request stops the chain.
        fake.http.responder = [answers, n = std::size_t(0)](const platform::HttpRequest&) mutable {
            Answer answer = n < answers.size() ? answers[n] : lost;
            ++n;
            if (!answer.status) {
                return FakeHttpAnswer::none(0.5);
            }
            return FakeHttpAnswer{platform::HttpResponse{*answer.status, answer.body}, 0.5};
        };
        auto& entries = fake.folderContents.folders[folder];
        entries.clear();
        for (std::size_t i = 0; i < times.size(); ++i) {
            entries.push_back({"r" + std::to_string(i) + ".alog", times[i]});
        }
        runAfterActivation();
        // The first answer takes 0.5 s, so a mark stored here is in place before that answer is
        // handled.
        if (storedMark) {
            fake.defaults.numbers[markKey] = *storedMark;
        }
        // The chain ends long before a retry of one that stopped short (30 s) would start.
        fake.queue.advance(20);
    }

    std::optional<double> mark() const { return fake.defaults.number(markKey); }
};

TEST_F(UploadChainTest, AnswersMoveTheMarkAndDecideTheReload) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* name;
        std::optional<double> storedMark;
        std::vector<double> times;
        std::vector<Answer> answers;
        Names posted;
        std::optional<double> finalMark;
        int reloads;
    };
    // In the tie group cut by a 500, r0 moves the mark from 5 to 10. r1 is answered, but r2 has
    // the same time 20 and fails, so the mark stays at 10: at 20 it would hide r2, as a time equal
    // to the mark is not taken. A stored 50 is not lowered to 10 by an older file. In the first
    // row r0 was saved, yet nothing reloads, because the chain stopped short.
    const Case cases[] = {
        {"500 in the middle", {}, {10, 20, 30}, {saved, broken}, {"r0", "r1"}, 10, 0},
        {"all saved false", {}, {10, 20, 30}, {known, known, known}, {"r0", "r1", "r2"}, 30, 0},
        {"one saved", {}, {10, 20}, {known, saved}, {"r0", "r1"}, 20, 1},
        {"400 moves the mark and goes on", {}, {10, 20}, {refused, saved}, {"r0", "r1"}, 20, 1},
        {"transfer failed", {}, {10, 20}, {lost}, {"r0"}, {}, 0},
        {"stored mark later than the file", 50, {10}, {saved}, {"r0"}, 50, 1},
        {"empty list", {}, {}, {}, {}, {}, 0},
        {"tie group cut by a 500",
         5,
         {10, 20, 20, 30},
         {known, known, broken},
         {"r0", "r1", "r2"},
         10,
         0},
        {"tie group answered whole",
         {},
         {10, 20, 20},
         {known, known, known},
         {"r0", "r1", "r2"},
         20,
         0},
        {"bodies that say nothing",
         {},
         {10, 20, 30},
         {{200, "not json"}, {200, "[true]"}, {200, R"({"saved": "true"})"}},
         {"r0", "r1", "r2"},
         30,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one shell and one store; a mark left by one case could hide the files of
        // the next.
        fake.defaults.numbers.clear();
        fake.http.requests.clear();
        if (!delegate) {
            launchWithCookies();
        }
        webView().load(std::string(server) + "?tab=overview", 60);
        // The web view's counter runs on through the cases, so each compares the difference.
        int reloadsBefore = webView().reloadCount;
        fake.http.requests.clear();

        runChain(c.times, c.answers, c.storedMark);

        std::vector<std::string> names;
        for (const auto& posted : postedNames()) {
            names.push_back(posted.substr(0, posted.find('.')));
        }
        EXPECT_EQ(names, c.posted);
        EXPECT_EQ(mark(), c.finalMark);
        EXPECT_EQ(webView().reloadCount - reloadsBefore, c.reloads);
    }
}

TEST_F(UploadChainTest, TheMarkIsStoredBeforeTheNextRequestStarts) {
    launchWithCookies();
    fake.log.clear();
    // r1 and r2 share the time 20. Although r1 is saved, no mark may appear until r2 is answered
    // too. Each mark must also be flushed before the next post, so that an end of the program in
    // between does not lose it.
    runChain({10, 20, 20, 30}, {known, saved, known, known});
    std::vector<std::string> order;
    for (const auto& event :
         fake.log.startingWith({"http POST", "defaults.set uploadedUntil", "defaults.flushed"})) {
        if (event.starts_with("http")) {
            order.push_back("post " + event.substr(event.rfind('=') + 1));
        } else if (event.starts_with("defaults.set")) {
            // The times have two digits, so two characters after the last = are enough, whatever
            // decimals follow.
            order.push_back("mark " + event.substr(event.rfind('=') + 1, 2));
        } else {
            order.push_back("on disk");
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"post r0.alog", "mark 10", "on disk", "post r1.alog",
                                               "post r2.alog", "mark 20", "on disk", "post r3.alog",
                                               "mark 30", "on disk"}))
        << "no mark inside a group of one time";
}

TEST_F(UploadChainTest, ASessionTheServerRefusesWaitsForTheNextPageLoad) {
    launchWithCookies();
    webView().load(server, 60);
    fake.cookies.cookies = {{"emberly_session", "old", "roaster.local", "/"}};
    fake.http.responder = [](const platform::HttpRequest& request) {
        // The cookie header comes last, after the content type, hence back().
        bool current = request.headers.back().second == "emberly_session=new";
        // The body says saved even with the 401, so the test also shows that the status is judged
        // first: neither the mark nor the page may react to that body.
        return FakeHttpAnswer{platform::HttpResponse{current ? 200 : 401, R"({"saved": true})"},
                              0.2};
    };
    addRecording("a.alog", 60);
    runAfterActivation();
    fake.queue.advance(1);
    EXPECT_EQ(fake.queue.pendingDueTimes(), (std::vector<double>{31.2, 601.2}))
        << "stopped short: its retry waits, and the notice of a recording still waiting";
    EXPECT_EQ(webView().reloadCount, 0) << "the page may hold unsaved input";
    EXPECT_FALSE(mark());

    // The page loads again (the user moves on) and brings a new session.
    fake.cookies.cookies = {{"emberly_session", "new", "roaster.local", "/"}};
    app().didFinishNavigation(webView());
    // Two seconds are far too short for the retry due at 31.2 s, so the second post can come only
    // from the page load.
    fake.queue.advance(2);
    EXPECT_EQ(postedNames(), (std::vector<std::string>{"a.alog", "a.alog"}));
    EXPECT_EQ(mark(), FakeFolderContents::epoch - 60);
    EXPECT_EQ(fake.queue.pendingCount(), 0u) << "ended with its list sent: no retry";
}

TEST_F(UploadChainTest, OneRequestInFlightAtATime) {
    launchWithCookies();
    int inFlight = 0;
    int most = 0;
    fake.http.responder = [&](const platform::HttpRequest&) {
        most = std::max(most, ++inFlight);
        // The count drops 0.1 s before the answer arrives, because the next request may start at
        // the very moment of the answer and would otherwise look like an overlap.
        fake.queue.asyncAfter(0.9, [&] { --inFlight; });
        return FakeHttpAnswer{platform::HttpResponse{200, "{}"}, 1.0};
    };
    fake.folderContents.folders[folder] = {{"a.alog", 1}, {"b.alog", 2}, {"c.alog", 3}};
    runAfterActivation();
    fake.queue.runUntilIdle();
    EXPECT_EQ(fake.http.requests.size(), 3u);
    EXPECT_EQ(most, 1);
}

TEST_F(UploadChainTest, ReloadsOnlyTheOverviewPage) {
    launchWithCookies();
    webView().load(std::string(server) + "?tab=roasts", 60);
    runChain({10}, {saved});
    EXPECT_EQ(webView().reloadCount, 0);
}

TEST_F(UploadChainTest, AnswerAfterTheShellEndedIsDropped) {
    launchWithCookies();
    fake.http.responder = [](const platform::HttpRequest&) {
        return FakeHttpAnswer{platform::HttpResponse{200, R"({"saved": true})"}, 1.0};
    };
    addRecording("a.alog", 60);
    runAfterActivation();
    ASSERT_EQ(fake.http.requests.size(), 1u);
    // The answer is still 1 s away when the shell goes. Its callback runs on the queue afterwards
    // and must find the shell gone rather than use it or store a mark.
    delegate.reset();
    fake.queue.runUntilIdle();
    EXPECT_FALSE(fake.defaults.number(markKey));
}

}  // namespace
}  // namespace hearthmill::test
