#pragma once

#include <string>

namespace hearthmill {

// The file name a downloaded profile is saved under: the suggested name's last part, always one
// plain name directly inside the profiles folder.
std::string profileFileName(const std::string& suggestedName);

// The location the logger is asked to open: the file's absolute, percent-encoded file URL
// followed by "?template".
std::string templateLocation(const std::string& absolutePath);

}  // namespace hearthmill
