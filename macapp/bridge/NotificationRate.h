#pragma once

#include <array>
#include <cstddef>

namespace hearthmill {

// How often one page's notifications go out as they come: while it asked for fewer than
// requestsPerSecond within the last second. A page asking in a loop thus neither floods the
// desktop's notification service nor has its notifications refused there; what it asks beyond
// the rate waits, and only the latest of it is shown.
class NotificationRate {
  public:
    static constexpr std::size_t requestsPerSecond = 3;

    // The earliest time, not before now, at which a request may go out as it comes.
    double nextPostTime(double now) const;
    // Counts a request the page made at now, whether it went out or waits.
    void recordRequest(double now);

  private:
    // The times of the last requests; once all are used, the oldest is at oldest_.
    std::array<double, requestsPerSecond> requests_{};
    std::size_t used_ = 0;
    std::size_t oldest_ = 0;
};

}  // namespace hearthmill
