#pragma once

#include <string>

namespace hearthmill {

// The page shown until the first page of a server arrives.
std::string startPage();

}  // namespace hearthmill
