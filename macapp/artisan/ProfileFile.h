#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hearthmill {

// The longest name profileFileName gives, in bytes: the 255 of Linux file systems less what the
// engine adds to the name while it writes the file (".wkdownload").
constexpr std::size_t profileNameLimit = 255 - std::string_view(".wkdownload").size();

// The file name a downloaded profile is saved under: the suggested name's last part, always one
// plain name directly inside the profiles folder: valid UTF-8 (other bytes become U+FFFD),
// never "/", ".", ".." or empty, and at most profileNameLimit bytes.
std::string profileFileName(const std::string& suggestedName);

// The location the logger is asked to open: the file's percent-encoded file URL (as
// g_filename_to_uri gives it) followed by "?template"; none for a path that is not absolute.
std::optional<std::string> templateLocation(const std::string& absolutePath);

}  // namespace hearthmill
