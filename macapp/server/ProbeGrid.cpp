#include "server/ProbeGrid.h"

#include <array>

namespace hearthmill {

namespace {
// The steps of the dense start, between the probes at 0, 10, 20, 40, ... 250 ms.
constexpr std::array<double, 9> densePauses = {0.01, 0.01, 0.02, 0.02, 0.02,
                                               0.02, 0.05, 0.05, 0.05};
constexpr double steadyPause = 0.25;
}  // namespace

std::optional<double> pauseAfterProbe(int attempt) {
    if (attempt < 0 || attempt >= lastProbe) {
        return std::nullopt;
    }
    if (attempt < static_cast<int>(densePauses.size())) {
        return densePauses[static_cast<std::size_t>(attempt)];
    }
    return steadyPause;
}

}  // namespace hearthmill
