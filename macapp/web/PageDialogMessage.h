#pragma once

#include <string>

namespace hearthmill {

// A page's dialog message clipped to what a person can read in a box that fits on the screen
// (a few thousand characters, a few dozen lines), ending in "…" when clipped; invalid UTF-8
// becomes replacement characters.
std::string readableDialogMessage(const std::string& message);

}  // namespace hearthmill
