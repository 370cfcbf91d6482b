#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hearthmill {

// The pixels one print request may have decoded, all its images together (64 MiB in colour):
// sixty 62 x 29 mm labels at 300 dpi.
constexpr std::uint64_t labelPixelBudget = std::uint64_t{16} * 1024 * 1024;

// The file of a label's image from its Base64 text (bare or a data URL), or none.
std::optional<std::string> labelImageFile(const std::string& text);

// The PNG files of the texts, in order, leaving out a text that gives none and a file that
// would take the request past labelPixelBudget.
std::vector<std::string> labelImageFilesWithinBudget(const std::vector<std::string>& texts);

}  // namespace hearthmill
