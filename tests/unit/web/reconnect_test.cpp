#include <algorithm>

#include "doubles/ShellTest.h"
#include "web/ReconnectDelay.h"

namespace hearthmill::test {
namespace {

using Times = std::vector<double>;
using platform::LoadErrorKind;

constexpr const char* remote = "http://roaster.local:8765/";

TEST(ReconnectDelayTest, DoublesFromTwoSecondsUpToHalfAMinuteThenStays) {
    const std::pair<int, double> cases[] = {{0, 2},  {1, 4},  {2, 8},   {3, 16},
                                            {4, 30}, {5, 30}, {60, 30}, {-1, 2}};
    for (const auto& [pause, delay] : cases) {
        EXPECT_EQ(reconnectDelay(pause), delay) << pause;
    }
    EXPECT_EQ(reconnectDelays(), (std::vector<int>{2, 4, 8, 16, 30}))
        << "what the message page counts down";
}

class ReconnectTest : public ShellTest {
  protected:
    // Launched with the remote server, whose first page failed: the message page is shown.
    void showMessagePage() {
        launchRemote(remote);
        fail();
    }
    void fail() {
        app().didFailNavigation(webView(), {.kind = LoadErrorKind::other});
        ASSERT_EQ(webView().url(), "about:blank");
    }
    // The server does not answer until `answersFrom`, each probe taking `probeTakes`.
    void serverAnswersFrom(double answersFrom, double probeTakes = 0) {
        fake.http.responder = [this, answersFrom, probeTakes](const platform::HttpRequest& r) {
            if (r.method == "HEAD" && r.url == remote) {
                probeTimes.push_back(fake.queue.now());
                EXPECT_LT(r.timeoutSeconds, reconnectDelay(0)) << "one probe out at a time";
            }
            return fake.queue.now() >= answersFrom ? FakeHttpAnswer::status(503, probeTakes)
                                                   : FakeHttpAnswer::none(probeTakes);
        };
    }
    std::size_t pageLoads() const {
        const auto& events = fake.log.all();
        return std::count(events.begin(), events.end(), std::string("webView.load ") + remote);
    }

    Times probeTimes;
};

TEST_F(ReconnectTest, ProbesOnTheScheduleAndShowsThePageAtTheFirstAnswerOfAnyKind) {
    serverAnswersFrom(100);
    showMessagePage();
    std::size_t loadsBefore = pageLoads();
    fake.queue.advance(95);
    EXPECT_EQ(probeTimes, (Times{2, 6, 14, 30, 60, 90}));
    EXPECT_EQ(pageLoads(), loadsBefore);

    fake.queue.advance(200);
    EXPECT_EQ(probeTimes, (Times{2, 6, 14, 30, 60, 90, 120})) << "no probe once it answered";
    EXPECT_EQ(pageLoads(), loadsBefore + 1);
    EXPECT_EQ(webView().urlLoads.back(), std::make_pair(std::string(remote), 60.0));
}

TEST_F(ReconnectTest, ASlowProbeDoesNotDelayTheNextTry) {
    serverAnswersFrom(1000, 1.5);
    showMessagePage();
    fake.queue.advance(31);
    EXPECT_EQ(probeTimes, (Times{2, 6, 14, 30}));
}

TEST_F(ReconnectTest, EachMessagePageStartsOneSeriesOfItsOwn) {
    serverAnswersFrom(1000);
    showMessagePage();
    fake.queue.advance(7);
    // The user's Try Again fails once more.
    fail();
    fake.queue.advance(29);
    EXPECT_EQ(probeTimes, (Times{2, 6, 9, 13, 21}));
}

enum class Away { otherServer, thisComputer, serverPage, quitting };

class ReconnectStopTest : public ReconnectTest, public ::testing::WithParamInterface<Away> {
  protected:
    void leaveTheMessagePage(Away how) {
        switch (how) {
            case Away::otherServer:
                fake.application.answerAlerts(
                    {platform::AlertResult{.button = 0, .fieldText = "http://other:8765/"}});
                fake.application.choose("connectToServer");
                break;
            case Away::thisComputer:
                fake.application.choose("useThisMac");
                break;
            case Away::serverPage:
                webView().load("http://roaster.local:8765/overview", 60);
                app().didFinishNavigation(webView());
                break;
            case Away::quitting:
                // Also where closing the window leads.
                app().applicationWillTerminate();
                break;
        }
    }
};

TEST_P(ReconnectStopTest, NothingIsTriedOrShownOnceTheMessagePageIsLeft) {
    provideProjectCode();
    // A probe is out (sent at 2 s, answered at 3 s) when the page is left.
    serverAnswersFrom(0, 1);
    showMessagePage();
    std::size_t loadsBefore = pageLoads();
    fake.queue.advance(2.5);
    leaveTheMessagePage(GetParam());
    fake.network.change(false);
    fake.network.change(true);
    fake.queue.advance(300);
    EXPECT_EQ(probeTimes, (Times{2})) << "nothing tried after it";
    EXPECT_EQ(pageLoads(), loadsBefore) << "the late answer shows nothing";
    EXPECT_FALSE(fake.network.observer);
}

INSTANTIATE_TEST_SUITE_P(Away, ReconnectStopTest,
                         ::testing::Values(Away::otherServer, Away::thisComputer, Away::serverPage,
                                           Away::quitting));

TEST_F(ReconnectTest, NoProbeWithoutANetworkAndOneAtOnceWhenItComesBack) {
    serverAnswersFrom(1000);
    fake.network.available = false;
    showMessagePage();
    fake.queue.advance(100);
    EXPECT_EQ(probeTimes, Times{});

    fake.network.change(true);
    fake.queue.advance(7);
    EXPECT_EQ(probeTimes, (Times{100, 102, 106})) << "the schedule starts again";

    // Gone and back before the next try: tried at once all the same.
    fake.network.change(false);
    fake.queue.advance(1);
    fake.network.change(true);
    fake.queue.advance(2.5);
    EXPECT_EQ(probeTimes, (Times{100, 102, 106, 108, 110}));
}

TEST_F(ReconnectTest, TheLocalServerIsNeverProbedSo) {
    launchLocal();
    app().didFailNavigation(webView(), {.kind = LoadErrorKind::other});
    fake.queue.advance(100);
    EXPECT_EQ(fake.log.startingWith({"http HEAD http://roaster"}).size(), 0u);
    EXPECT_FALSE(fake.network.observer);
}

}  // namespace
}  // namespace hearthmill::test
