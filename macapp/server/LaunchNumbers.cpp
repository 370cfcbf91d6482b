/*
 * Numbers launches from 1, leaving 0 for none yet; erasing a stopped number both answers and
 * forgets it.
 */
#include "server/LaunchNumbers.h"

namespace hearthmill {

std::uint64_t LaunchNumbers::begin() {
    current_ = ++count_;
    return current_;
}

void LaunchNumbers::stopCurrent() {
    if (current_ != 0) {
        stopped_.insert(current_);
    }
}

bool LaunchNumbers::exitIsUnasked(std::uint64_t launch) {
    return stopped_.erase(launch) == 0;
}

}  // namespace hearthmill
