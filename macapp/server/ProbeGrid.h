#pragma once

#include <optional>

namespace hearthmill {

// When the readiness probes go out: the first at once after the launch, then densely while a
// server usually comes up (10, 20, 40, 60, 80, 100, 150, 200 and 250 ms after the launch), then
// every 0.25 s; the last one, numbered lastProbe, 15 s after the launch. Each pause counts from
// the arrival of the previous probe's outcome, so at most one probe is in flight.
inline constexpr int lastProbe = 68;

// The pause after the outcome of the probe numbered attempt (0 for the first) before the next
// one, or none after the last: give up.
std::optional<double> pauseAfterProbe(int attempt);

}  // namespace hearthmill
