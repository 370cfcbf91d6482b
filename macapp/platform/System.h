#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ChildProcess.h"

namespace hearthmill::platform {

// A handler of one termination signal that runs on the main queue.
class SignalSource {
  public:
    virtual ~SignalSource() = default;
};

// Odds and ends of the operating system the shell relies on.
class System {
  public:
    virtual ~System() = default;
    virtual Environment environment() const = 0;
    // Switches the signal's default action off and calls the handler on the main queue each
    // time it arrives.
    virtual std::unique_ptr<SignalSource> makeSignalSource(int signalNumber,
                                                           std::function<void()> handler) = 0;
    // A free TCP port on 127.0.0.1, found by binding port 0; 0 when that fails.
    virtual std::uint16_t reserveLoopbackPort() = 0;
    // Hands an address to the desktop's default handler; the outcome is not reported.
    virtual void openURL(const std::string& url) = 0;
    // The same, answered on the main queue with whether a handler was started: false when the
    // desktop has none for it or cannot start the one it has.
    virtual void openURLAnswering(const std::string& url,
                                  std::function<void(bool opened)> answered) = 0;
    // Asks the desktop's package service to offer installing the packages; fire and forget.
    virtual void requestPackageInstall(const std::string& packageName) = 0;
};

}  // namespace hearthmill::platform
