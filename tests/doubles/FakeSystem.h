#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "doubles/EventLog.h"
#include "platform/System.h"

namespace hearthmill::test {

// The operating system's odds and ends. Signal handlers are kept so a test can raise the signal.
// Logs "signal <number>", "system.reservePort", "system.openURL <url>" and
// "system.install <package>".
class FakeSystem final : public platform::System {
  public:
    struct SignalHandler {
        int signalNumber;
        std::function<void()> handler;
    };

    explicit FakeSystem(EventLog& log) : log_(log) {}

    platform::Environment environment() const override { return env; }
    std::unique_ptr<platform::SignalSource> makeSignalSource(
        int signalNumber, std::function<void()> handler) override;
    std::uint16_t reserveLoopbackPort() override;
    void openURL(const std::string& url) override;
    // Recorded as openURL is; the answer waits in openAnswers until the test gives it.
    void openURLAnswering(const std::string& url,
                          std::function<void(bool opened)> answered) override;
    void requestPackageInstall(const std::string& packageName) override;

    // Delivers the signal to its handlers, as the main queue would.
    void raise(int signalNumber) const;

    platform::Environment env{{"HOME", "/home/tester"}, {"PATH", "/usr/bin:/bin"}};
    // The port reservation answers this; 0 stands for a failed reservation.
    std::uint16_t port = 8123;
    int reserveCount = 0;
    std::vector<SignalHandler> signalHandlers;
    // How many of the signal sources made are still kept by their owner.
    int liveSignalSources = 0;
    std::vector<std::string> openedURLs;
    std::vector<std::function<void(bool opened)>> openAnswers;
    std::vector<std::string> packageRequests;

  private:
    EventLog& log_;
};

}  // namespace hearthmill::test
