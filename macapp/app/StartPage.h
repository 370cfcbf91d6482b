#pragma once

#include <string>

namespace hearthmill {

// The page shown until the first page of a server arrives.
std::string startPage();
// The same page standing still: shown behind the fatal alert, where nothing is on its way.
std::string stillStartPage();

}  // namespace hearthmill
