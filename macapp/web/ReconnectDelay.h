#pragma once

#include <vector>

namespace hearthmill {

// The pauses between the tries to reach a server that stopped answering, counted from the
// message page (or the network's return) to the first try and from each try to the next:
// 2, 4, 8, 16 and 30 s, then 30 s for good. The message page counts down the same pauses.
double reconnectDelay(int pauseNumber);

// The distinct pauses in order; the last one repeats.
std::vector<int> reconnectDelays();

}  // namespace hearthmill
