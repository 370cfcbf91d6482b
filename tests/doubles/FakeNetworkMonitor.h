#pragma once

#include <functional>
#include <utility>

#include "doubles/EventLog.h"
#include "platform/NetworkMonitor.h"

namespace hearthmill::test {

// A network that is there until a test takes it away; change() tells the observer as the
// platform does, only when the availability differs. Logs "network.available=<0|1>".
class FakeNetworkMonitor final : public platform::NetworkMonitor {
  public:
    explicit FakeNetworkMonitor(EventLog& log) : log_(log) {}

    bool networkAvailable() const override { return available; }
    void observeAvailability(std::function<void(bool)> changed) override {
        observer = std::move(changed);
    }

    void change(bool nowAvailable) {
        if (nowAvailable == available) {
            return;
        }
        available = nowAvailable;
        log_.record(std::string("network.available=") + (available ? "1" : "0"));
        if (observer) {
            // A copy: the observer may replace itself.
            auto notify = observer;
            notify(available);
        }
    }

    bool available = true;
    std::function<void(bool)> observer;

  private:
    EventLog& log_;
};

}  // namespace hearthmill::test
