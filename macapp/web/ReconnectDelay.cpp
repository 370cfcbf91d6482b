/*
 * Turns a pause's number into seconds by clamping it into a fixed table, so -1 gives 2 and 7 gives
 * 30.
 */
#include "web/ReconnectDelay.h"

#include <algorithm>

namespace hearthmill {

std::vector<int> reconnectDelays() {
    return {2, 4, 8, 16, 30};
}

double reconnectDelay(int pauseNumber) {
    static const std::vector<int> delays = reconnectDelays();
    auto index = static_cast<std::size_t>(std::max(pauseNumber, 0));
    return delays[std::min(index, delays.size() - 1)];
}

}  // namespace hearthmill
