/*
 * Keeps a sliding window of end times and reports when it fills.
 */
#include "web/CrashLoop.h"

namespace hearthmill {

bool CrashLoop::countEnd(double now) {
    ends_.push_back(now);
    // The end just pushed has age 0, which stops the loop before the deque runs empty.
    while (now - ends_.front() >= windowSeconds) {
        ends_.pop_front();
    }
    if (ends_.size() < endsThatStop) {
        return false;
    }
    ends_.clear();
    return true;
}

}  // namespace hearthmill
