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

}  // namespace hearthmill
