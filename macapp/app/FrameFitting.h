#pragma once

#include "platform/Geometry.h"

namespace hearthmill {

// The frame shrunk to the visible area and pushed inside it; unchanged when it fits.
platform::Rect fitFrame(const platform::Rect& frame, const platform::Rect& visible);

}  // namespace hearthmill
