#include "doubles/ShellTest.h"
#include "server/ProbeGrid.h"

namespace hearthmill::test {
namespace {

using Texts = std::vector<std::string>;

constexpr const char* base = "http://127.0.0.1:8123/";

class ReadinessTest : public ShellTest {
  protected:
    // Answers each probe with the status given for its number, the last one from then on.
    void answerProbes(std::vector<FakeHttpAnswer> answers) {
        fake.http.responder = [this, answers](const platform::HttpRequest&) {
            probeTimes.push_back(fake.queue.now());
            return answers.at(std::min(probeTimes.size(), answers.size()) - 1);
        };
    }

    bool alertShown() const { return !fake.application.alerts.empty(); }

    std::vector<double> probeTimes;
};

TEST_F(ReadinessTest, ReadyOnTheThirdProbeLoadsTheBaseAddressOnce) {
    answerProbes(
        {FakeHttpAnswer::none(), FakeHttpAnswer::status(405), FakeHttpAnswer::status(200)});
    launchLocal();
    fake.queue.advance(30);

    ASSERT_EQ(fake.http.requests.size(), 3u);
    for (const auto& probe : fake.http.requests) {
        EXPECT_EQ(probe.method, "HEAD");
        EXPECT_EQ(probe.url, base);
        EXPECT_EQ(probe.timeoutSeconds, 1.0);
    }
    ASSERT_EQ(probeTimes.size(), 3u);
    const double expected[] = {0, 0.01, 0.02};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(probeTimes[i], expected[i], 1e-9) << "probe " << i;
    }
    EXPECT_EQ(webView().urlLoads, (std::vector<std::pair<std::string, double>>{{base, 60}}));
    EXPECT_TRUE(fake.application.alerts.empty());
}

TEST_F(ReadinessTest, ServerThatNeverAnswers200GivesUpAfter69ProbesAt15SecondsWithTheLogTail) {
    answerProbes({FakeHttpAnswer::status(405)});
    launchLocal();
    fake.files.files[logFile] = "Serving on 127.0.0.1:8123\n\nGET / 405\n";
    ASSERT_TRUE(fake.queue.runUntil([this] { return alertShown(); }));

    EXPECT_EQ(fake.http.requests.size(), 69u);
    EXPECT_NEAR(fake.application.alertTimes[0], 15.0, 1e-6);
    const auto& alert = fake.application.alerts[0];
    EXPECT_EQ(alert.messageText, "Hearthmill did not start in time.");
    EXPECT_EQ(alert.informativeText, "Serving on 127.0.0.1:8123\nGET / 405");
    EXPECT_EQ(alert.style, platform::AlertStyle::warning);
    EXPECT_EQ(alert.buttons, (Texts{"Quit"}));
    EXPECT_TRUE(alert.selectableDetail);
    EXPECT_EQ(fake.application.terminateCount, 1);
    EXPECT_TRUE(webView().urlLoads.empty());

    fake.queue.advance(30);
    EXPECT_EQ(fake.http.requests.size(), 69u);
    EXPECT_EQ(fake.application.alerts.size(), 1u);
}

// 69 time-outs of 1 s and the grid's pauses between them.
TEST_F(ReadinessTest, ProbesThatTimeOutGiveUpAfterAbout84Seconds) {
    answerProbes({FakeHttpAnswer::none(1.0)});
    launchLocal();
    ASSERT_TRUE(fake.queue.runUntil([this] { return alertShown(); }));
    EXPECT_EQ(fake.http.requests.size(), 69u);
    EXPECT_NEAR(fake.application.alertTimes[0], 84.0, 1e-6);
    EXPECT_EQ(alertTitles(), (Texts{"Hearthmill did not start in time."}));
}

TEST_F(ReadinessTest, ChildEndingBeforeTheSecondProbeStopsPollingWithOnlyTheExitReport) {
    answerProbes({FakeHttpAnswer::none()});
    launchLocal();
    child().endAfter(0.005);
    fake.queue.advance(30);
    EXPECT_EQ(fake.http.requests.size(), 1u);
    EXPECT_EQ(alertTitles(), (Texts{"The Hearthmill server stopped."}));
}

// Each outcome comes 50 ms after its probe, the next probe the grid's pause after that (250 ms
// from the tenth on, sent at 0.7 s). Switching away at 10.31 s, the outcome of the probe sent
// at 10.3 s arrives while the switch waits for the child to end; at 10.36 s, that outcome has
// come and its retry is still due when the next launch has begun.
class SwitchingWhileProbingTest : public ReadinessTest,
                                  public ::testing::WithParamInterface<double> {};

INSTANTIATE_TEST_SUITE_P(OutcomeDuringTheStopOrRetryAfterTheRestart, SwitchingWhileProbingTest,
                         ::testing::Values(10.31, 10.36));

TEST_P(SwitchingWhileProbingTest, SwitchingAwayAndBackLeavesOnlyTheNewLaunchsChain) {
    answerProbes({FakeHttpAnswer::none(0.05)});
    launchLocal();
    FakeChild& first = child();
    fake.queue.advance(GetParam());
    fake.application.answerAlerts({{.button = 0, .fieldText = "http://roaster.local:8765"}});
    fake.application.choose("connectToServer");
    ASSERT_TRUE(fake.queue.runUntil([&] { return first.released; }));
    fake.queue.advance(0.025);
    double restarted = fake.queue.now();
    std::size_t probesBefore = probeTimes.size();
    fake.application.choose("useThisMac");
    answerInterpreterChecks();
    ASSERT_EQ(fake.processes.children.size(), 2u);

    ASSERT_TRUE(fake.queue.runUntil([this] { return fake.application.alerts.size() > 1; }));
    EXPECT_EQ(alertTitles(),
              (Texts{"Connect to a Hearthmill server", "Hearthmill did not start in time."}));
    EXPECT_EQ(probeTimes.size() - probesBefore, 69u);
    EXPECT_EQ(probeTimes[probesBefore], restarted);
    for (std::size_t i = probesBefore + 1; i < probeTimes.size(); ++i) {
        int attempt = int(i - probesBefore - 1);
        EXPECT_NEAR(probeTimes[i] - probeTimes[i - 1], 0.05 + pauseAfterProbe(attempt).value(),
                    1e-6)
            << "probe " << i;
    }
    EXPECT_NEAR(fake.application.alertTimes.back() - restarted, 0.7 + 59 * 0.3 + 0.05, 1e-6);
}

TEST_F(ReadinessTest, ReadyAnswerArrivingWhileOrAfterTheServerIsStoppedLoadsNothing) {
    // The answer comes at 0.5 s: after the end of a child that ends at once, during the wait
    // for one that ignores SIGTERM. The application's end stops it.
    for (bool ignoresTerminate : {false, true}) {
        SCOPED_TRACE(ignoresTerminate ? "ignores SIGTERM" : "ends at once");
        FakePlatform platform;
        platform.processes.childrenIgnoreTerminate = ignoresTerminate;
        platform.http.responder = [](const platform::HttpRequest&) {
            return FakeHttpAnswer::status(200, 0.5);
        };
        platform.provideProjectCode(projectFolder);
        auto state = platform.makeDelegate();
        state->applicationDidFinishLaunching();
        platform.queue.runReady();
        ASSERT_EQ(platform.processes.children.size(), 1u);
        state->applicationWillTerminate();
        platform.queue.advance(5);
        EXPECT_TRUE(platform.application.webView->urlLoads.empty());
        EXPECT_TRUE(platform.application.alerts.empty());
    }
}

}  // namespace
}  // namespace hearthmill::test
