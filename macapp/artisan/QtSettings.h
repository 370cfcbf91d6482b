#pragma once

#include <optional>
#include <string>

namespace hearthmill {

// Hand-written: no kept library reads Qt settings (GKeyFile lacks their escapes and quoting).
// The text value of a key in the [General] group of a Qt settings file (INI format), read as
// Qt reads it: quotation marks, backslash escapes (\xHHHH code points of the Qt 5 writer,
// plain UTF-8 of the Qt 6 writer) and @String(…). None when the key is absent or its value is
// not a single text (a list, or another @ type). When the key repeats, the last one counts.
std::optional<std::string> qtSettingsText(const std::string& fileText, const std::string& key);

}  // namespace hearthmill
