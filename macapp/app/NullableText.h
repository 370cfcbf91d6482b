#pragma once

#include <optional>
#include <string>

namespace hearthmill {

// The answer of a C call that gives NULL for input it cannot handle (GLib's printers and
// converters): nothing then, so a NULL never reaches a std::string.
inline std::optional<std::string> textOf(const char* nullable) {
    if (!nullable) {
        return std::nullopt;
    }
    return std::string(nullable);
}

}  // namespace hearthmill
