#pragma once

namespace hearthmill {

// The channels pages post to (window.webkit.messageHandlers.<name>): the web view registers
// these, and the dispatch answers these, so the two never drift apart.
inline constexpr const char* printChannel = "print";
inline constexpr const char* notifyChannel = "notify";

}  // namespace hearthmill
