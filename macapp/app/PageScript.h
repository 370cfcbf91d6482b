#pragma once

namespace hearthmill {

// Replaces the page's print function, in every frame, by a "print" message to the shell.
extern const char* const pageScript;

}  // namespace hearthmill
