#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hearthmill {

// Standard Base64 (RFC 4648, padded) read strictly: any character outside the alphabet, a
// line break or a space included, gives none. GLib's decoder skips such characters instead.
std::optional<std::string> decodeStrictBase64(std::string_view text);

}  // namespace hearthmill
