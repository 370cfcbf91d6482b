/*
 * Fits window frames to a screen, picks the frame to save, and tracks a restore with two flags:
 * frameIsKnown sets applied, and the next windowSettled then clears pending for good.
 */
#include "app/FrameRestore.h"

#include <algorithm>

namespace hearthmill {

platform::Rect fitFrame(const platform::Rect& frame, const platform::Rect& visible) {
    if (visible.contains(frame)) {
        return frame;
    }
    double width = std::min(frame.width, visible.width);
    double height = std::min(frame.height, visible.height);
    // The width is cut first, so the right-hand limit cannot fall left of the area. With an area
    // from 0 to 1920, a frame 1280 wide at x 1500 moves to 640.
    double x = std::max(visible.minX(), std::min(visible.maxX() - width, frame.minX()));
    double y = std::max(visible.minY(), std::min(visible.maxY() - height, frame.minY()));
    return {x, y, width, height};
}

platform::Rect frameToKeep(const platform::Rect& settled, const std::optional<platform::Rect>& kept,
                           bool canPlaceItself) {
    if (canPlaceItself) {
        return settled;
    }
    platform::Rect frame = settled;
    frame.x = kept ? kept->x : 0;
    frame.y = kept ? kept->y : 0;
    return frame;
}

FrameRestore::FrameRestore(std::optional<platform::Rect> frame) : pending(true), restored(frame) {}

std::optional<FrameRestore::Placement> FrameRestore::frameIsKnown(bool maximized) {
    if (!pending || maximized) {
        return std::nullopt;
    }
    applied = true;
    return Placement{restored};
}

bool FrameRestore::windowSettled() {
    if (pending) {
        // Pending stays set here, so frameIsKnown can still hand out the placement later.
        if (!applied) {
            return false;
        }
        pending = false;
    }
    return true;
}

}  // namespace hearthmill
