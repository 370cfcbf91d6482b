/*
 * Cuts a text by bytes before copying it, without looking for character boundaries.
 */
#include "bridge/NotificationText.h"

namespace hearthmill {

namespace {
constexpr std::size_t maxCharacterBytes = 4;
}  // namespace

std::string notificationText(std::string_view text, std::size_t characters) {
    // For 2 characters at most 12 bytes stay; a shorter text stays whole.
    return std::string(text.substr(0, (characters + 1) * maxCharacterBytes));
}

}  // namespace hearthmill
