/*
 * Records what is asked of the operating system and gives scripted answers. Signal handlers and
 * URL answers are stored for the test to call, while the port reservation returns its preset value
 * at once. Signal sources share a live count with the FakeSystem that made them, so it must
 * outlive them.
 */
#include "doubles/FakeSystem.h"

namespace hearthmill::test {

namespace {
// Counts itself among the live sources while the shell keeps it.
class FakeSignalSource final : public platform::SignalSource {
  public:
    explicit FakeSignalSource(int& live) : live_(live) { ++live_; }
    ~FakeSignalSource() override { --live_; }
    FakeSignalSource(const FakeSignalSource&) = delete;
    FakeSignalSource& operator=(const FakeSignalSource&) = delete;

  private:
    int& live_;
};
}  // namespace

std::unique_ptr<platform::SignalSource> FakeSystem::makeSignalSource(
    int signalNumber, std::function<void()> handler) {
    signalHandlers.push_back({signalNumber, std::move(handler)});
    log_.record("signal " + std::to_string(signalNumber));
    return std::make_unique<FakeSignalSource>(liveSignalSources);
}

std::uint16_t FakeSystem::reserveLoopbackPort() {
    ++reserveCount;
    log_.record("system.reservePort");
    return port;
}

void FakeSystem::openURL(const std::string& url) {
    openedURLs.push_back(url);
    log_.record("system.openURL " + url);
}

void FakeSystem::openURLAnswering(const std::string& url,
                                  std::function<void(bool opened)> answered) {
    // Only answering calls add to openAnswers, so its indexes can differ from those of openedURLs.
    openURL(url);
    openAnswers.push_back(std::move(answered));
}

void FakeSystem::requestPackageInstall(const std::string& packageName) {
    packageRequests.push_back(packageName);
    log_.record("system.install " + packageName);
}

// Handlers run inside this call, in the order added. They must not make a signal source, as that
// could reallocate the vector being looped over.
void FakeSystem::raise(int signalNumber) const {
    for (const auto& source : signalHandlers) {
        if (source.signalNumber == signalNumber) {
            source.handler();
        }
    }
}

}  // namespace hearthmill::test
