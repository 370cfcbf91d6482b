#pragma once

#include <cstdint>
#include <optional>

namespace hearthmill {

// Which actions may still hand an address to the desktop: only those of a user's click or key
// press (NavigationAction::userGesture, numbered in the order they happened), one address for
// each, so that a script, or a flood of window.open calls in one click, hands over nothing more.
class HandOverGate {
  public:
    // Whether an action of this gesture may hand its address over; once one did, no action of
    // that gesture or an earlier one may.
    bool admit(std::optional<std::uint64_t> gesture);

  private:
    std::uint64_t lastGesture_ = 0;
};

}  // namespace hearthmill
