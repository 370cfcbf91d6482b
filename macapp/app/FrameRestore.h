#pragma once

#include <optional>

#include "platform/Geometry.h"

namespace hearthmill {

// The frame shrunk to the visible area and pushed inside it; unchanged when it fits.
platform::Rect fitFrame(const platform::Rect& frame, const platform::Rect& visible);

// The frame to keep for a window that settled at `settled`. Where the window cannot place
// itself (Wayland) its origin means nothing: the origin kept before stays, so that a later
// session that can place windows finds the window where it was; only the size is new.
platform::Rect frameToKeep(const platform::Rect& settled, const std::optional<platform::Rect>& kept,
                           bool canPlaceItself);

// The way back to the frame a window had last time. Until the window manager's frame around
// the window is known, the window's size is only a guess: the frame chosen at set-up (none:
// centred) is set again whenever that frame changes, until the window has settled with it;
// nothing is saved before.
class FrameRestore {
  public:
    // What the window is given: this frame, or centred when none.
    struct Placement {
        std::optional<platform::Rect> frame;
        bool operator==(const Placement&) const = default;
    };

    // Nothing to restore: every settled frame is kept.
    FrameRestore() = default;
    // A window just set up with `frame` (none: centred) and not yet settled.
    explicit FrameRestore(std::optional<platform::Rect> frame);

    // The window manager told its frame (the decorations changed, or the window was given back
    // its normal size): what to set again now. Nothing while maximised, as the normal frame is
    // only known once the window is given back its normal size, nor once the window settled.
    std::optional<Placement> frameIsKnown(bool maximized);

    // The window settled at some frame: whether that frame is to be kept. Not before the
    // restored frame was set again under the window manager's frame: a restored window is
    // bigger than it was until then.
    bool windowSettled();

  private:
    bool pending = false;
    bool applied = false;
    std::optional<platform::Rect> restored;
};

}  // namespace hearthmill
