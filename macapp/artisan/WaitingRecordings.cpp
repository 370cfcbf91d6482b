/*
 * Times the notices of one waiting episode: chainStopped starts it, nothingWaits ends it, and
 * noticeDue works out the next notice.
 */
#include "artisan/WaitingRecordings.h"

#include <algorithm>

namespace hearthmill {

void WaitingRecordings::chainStopped(double now, std::size_t unsent) {
    // Later stops keep the first time, so retries do not postpone the notice.
    if (!firstFailure_) {
        firstFailure_ = now;
    }
    unsent_ = unsent;
}

bool WaitingRecordings::nothingWaits() {
    firstFailure_.reset();
    unsent_ = 0;
    bool out = noticeOut_;
    noticeOut_ = false;
    return out;
}

std::optional<double> WaitingRecordings::noticeDue() const {
    if (!firstFailure_ || unsent_ == 0) {
        return std::nullopt;
    }
    double due = *firstFailure_ + patience_;
    if (lastNotice_) {
        // With a first failure at 1000, patience 600 and a notice at 1600, the next is due at
        // 5200.
        due = std::max(due, *lastNotice_ + noticeInterval);
    }
    return due;
}

void WaitingRecordings::noticePosted(double now) {
    lastNotice_ = now;
    noticeOut_ = true;
}

}  // namespace hearthmill
