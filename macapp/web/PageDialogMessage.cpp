#include "web/PageDialogMessage.h"

#include <glib.h>

#include <algorithm>
#include <cstddef>

namespace hearthmill {

namespace {

constexpr std::size_t maxCharacters = 3000;
constexpr std::size_t maxLines = 40;
// No character takes more bytes than this in UTF-8.
constexpr std::size_t maxCharacterBytes = 4;

}  // namespace

std::string readableDialogMessage(const std::string& message) {
    // Only the start is looked at, so a message of megabytes costs no more than a short one.
    std::size_t head = std::min(message.size(), (maxCharacters + 1) * maxCharacterBytes);
    g_autofree char* valid = g_utf8_make_valid(message.data(), gssize(head));
    const char* end = valid;
    std::size_t characters = 0;
    std::size_t lines = 1;
    while (*end && characters < maxCharacters) {
        if (*end == '\n' && ++lines > maxLines) {
            break;
        }
        end = g_utf8_next_char(end);
        ++characters;
    }
    bool clipped = *end != '\0' || head < message.size();
    std::string readable(valid, std::size_t(end - valid));
    return clipped ? readable + "…" : readable;
}

}  // namespace hearthmill
