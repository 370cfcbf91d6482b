#pragma once

#include <string>

namespace hearthmill {

// A file name as the user reads it: valid UTF-8 whatever bytes the name holds.
std::string displayedPath(const std::string& path);

}  // namespace hearthmill
