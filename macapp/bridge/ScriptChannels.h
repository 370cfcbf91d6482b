#pragma once

#include <array>

namespace hearthmill {

// The channels pages post to (window.webkit.messageHandlers.<name>): the web view registers
// these, and the dispatch answers these, so the two never drift apart.
inline constexpr const char* printChannel = "print";
inline constexpr const char* notifyChannel = "notify";
// Every channel, as the web view registers them.
inline constexpr std::array<const char*, 2> scriptChannels{printChannel, notifyChannel};

}  // namespace hearthmill
