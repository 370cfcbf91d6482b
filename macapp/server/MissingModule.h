#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hearthmill {

// The module that the last "ModuleNotFoundError: No module named '…'" of a log names, when it
// is a plain dotted Python name (ASCII letters, digits and underscores); none otherwise, so
// nothing else of the log can ever reach a command shown to the user.
std::optional<std::string> missingPythonModule(std::string_view log);

}  // namespace hearthmill
