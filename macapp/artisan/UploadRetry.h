#pragma once

namespace hearthmill {

// How long after a chain stopped short the shell tries again by itself, given how many chains
// stopped short in a row before this one: 30 s, 1 min, 2 min, 5 min, then every 10 minutes.
double uploadRetryDelay(int earlierStopsInARow);

}  // namespace hearthmill
