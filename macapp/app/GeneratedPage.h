#pragma once

#include <string>

namespace hearthmill {

// The look that every page the shell makes itself shares, in light and dark.
extern const char* const generatedPageStyle;

// Everything of a page of the shell's own before its body: its title (what screen readers
// announce) and the shared stylesheet.
std::string generatedPageHead(const std::string& title);

// The text with the HTML special characters escaped, fit for an element's content or a quoted
// attribute.
std::string htmlEscaped(const std::string& text);

// A page of the shell's own with the given title and body content (markup).
std::string generatedPage(const std::string& title, const std::string& bodyContent);

}  // namespace hearthmill
