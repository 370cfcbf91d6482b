#pragma once

#include "platform/System.h"

namespace hearthmill::gtk {

// The process environment, Unix signals on the main loop, loopback ports and the desktop's
// services reached through GIO and the session bus.
class DesktopSystem : public platform::System {
  public:
    DesktopSystem() = default;
    DesktopSystem(const DesktopSystem&) = delete;
    DesktopSystem& operator=(const DesktopSystem&) = delete;

    platform::Environment environment() const override;
    std::unique_ptr<platform::SignalSource> makeSignalSource(
        int signalNumber, std::function<void()> handler) override;
    std::uint16_t reserveLoopbackPort() override;
    void openURL(const std::string& url) override;
    void openURLAnswering(const std::string& url,
                          std::function<void(bool opened)> answered) override;
    void requestPackageInstall(const std::string& packageName) override;
};

}  // namespace hearthmill::gtk
