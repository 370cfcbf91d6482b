#include "artisan/UploadRetry.h"

#include <array>

namespace hearthmill {

double uploadRetryDelay(int earlierStopsInARow) {
    // A server that is down for a while is not asked more than every 10 minutes.
    constexpr std::array<double, 5> delays{30, 60, 120, 300, 600};
    if (earlierStopsInARow <= 0) {
        return delays.front();
    }
    auto index = static_cast<std::size_t>(earlierStopsInARow);
    return index < delays.size() ? delays[index] : delays.back();
}

}  // namespace hearthmill
