#pragma once

#include <string>

namespace hearthmill {

// The look that every page the shell makes itself shares.
extern const char* const generatedPageStyle;

// A page of the shell's own: the shared stylesheet and the given body content.
std::string generatedPage(const std::string& bodyContent);

}  // namespace hearthmill
