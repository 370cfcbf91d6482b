#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hearthmill {

// As much of a page's text as a notification service that shows at most `characters`
// characters reads of it: no character takes more than four bytes in UTF-8 (nor does a byte
// that is none, once replaced), so the first (characters + 1) x 4 bytes tell all it shows and
// that the text goes on. A text of megabytes is thus never copied whole.
std::string notificationText(std::string_view text, std::size_t characters);

}  // namespace hearthmill
