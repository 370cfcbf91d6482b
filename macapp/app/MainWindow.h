#pragma once

#include <optional>
#include <string>

#include "platform/Geometry.h"

namespace hearthmill {

// Replaces the page's print function, in every frame, by a "print" message to the shell.
extern const char* const pageScript;

std::string startPage();

// The frame shrunk to the visible area and pushed inside it; unchanged when it fits.
platform::Rect fitFrame(const platform::Rect& frame, const platform::Rect& visible);

// The saved frame's text form, "x y width height" in integers.
std::string frameText(const platform::Rect& frame);
std::optional<platform::Rect> parseFrameText(const std::string& text);

}  // namespace hearthmill
