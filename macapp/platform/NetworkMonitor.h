#pragma once

#include <functional>

namespace hearthmill::platform {

// Whether the machine reports a network to reach other machines over.
class NetworkMonitor {
  public:
    virtual ~NetworkMonitor() = default;
    virtual bool networkAvailable() const = 0;
    // The observer runs on the main queue each time the availability changes, with the new
    // one; setting another replaces it, an empty function stops the calls.
    virtual void observeAvailability(std::function<void(bool available)> changed) = 0;
};

}  // namespace hearthmill::platform
