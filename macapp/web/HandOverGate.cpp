/*
 * Remembers the last gesture number admitted and refuses that number, lower ones and none.
 */
#include "web/HandOverGate.h"

namespace hearthmill {

bool HandOverGate::admit(std::optional<std::uint64_t> gesture) {
    if (!gesture || *gesture <= lastGesture_) {
        return false;
    }
    lastGesture_ = *gesture;
    return true;
}

}  // namespace hearthmill
