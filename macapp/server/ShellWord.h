#pragma once

#include <string>
#include <string_view>

namespace hearthmill {

// The text as one word of a POSIX shell command line: as it is when it holds only characters
// no shell treats specially, otherwise in single quotes (a quote inside as '\'').
std::string shellWord(std::string_view text);

}  // namespace hearthmill
