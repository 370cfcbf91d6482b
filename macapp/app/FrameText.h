#pragma once

#include <optional>
#include <string>

#include "platform/Geometry.h"

namespace hearthmill {

// The saved frame's text form, "x y width height" in integers.
std::string frameText(const platform::Rect& frame);
std::optional<platform::Rect> parseFrameText(const std::string& text);

}  // namespace hearthmill
