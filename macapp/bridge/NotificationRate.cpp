/*
 * Keeps the times of the last three requests in a ring, from which the earliest time for the next
 * post follows.
 */
#include "bridge/NotificationRate.h"

#include <algorithm>

namespace hearthmill {

namespace {

constexpr double second = 1.0;

}  // namespace

double NotificationRate::nextPostTime(double now) const {
    if (used_ < requestsPerSecond) {
        return now;
    }
    // Requests at 10.0, 10.2 and 10.5 make one at 10.6 wait until 11.0.
    return std::max(now, requests_[oldest_] + second);
}

void NotificationRate::recordRequest(double now) {
    if (used_ < requestsPerSecond) {
        requests_[used_++] = now;
        return;
    }
    requests_[oldest_] = now;
    oldest_ = (oldest_ + 1) % requestsPerSecond;
}

}  // namespace hearthmill
