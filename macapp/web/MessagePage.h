#pragma once

#include <string>

namespace hearthmill {

// The page shown when the remote server cannot be reached, naming its address; unless that is
// empty, with a button that loads it again and the countdown to the shell's next try.
std::string messagePage(const std::string& address);

// The page shown instead of one whose web process keeps ending, naming its address unless
// that is empty.
std::string stoppedPage(const std::string& address);

}  // namespace hearthmill
