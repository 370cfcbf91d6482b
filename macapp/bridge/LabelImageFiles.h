#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hearthmill {

// The most pixels one label's image may declare (64 MiB in colour): a 62 x 29 mm label at
// 1200 dpi is a quarter of it. A label beyond it is left out, as one that is no image.
constexpr std::uint64_t labelPixelLimit = std::uint64_t{16} * 1024 * 1024;

// The file of a label's image from its Base64 text (bare or a data URL), or none.
std::optional<std::string> labelImageFile(std::string_view text);

// The PNG files of the texts, in order, leaving out a text that gives none and a file that
// declares more than labelPixelLimit pixels. There is no limit on the sheet as a whole: the
// files are what the page sent, in fewer bytes than its texts, and a sheet's pixels are never
// all held at once (its labels are decoded page by page as they are drawn).
std::vector<std::string> labelImageFiles(const std::vector<std::string_view>& texts);

}  // namespace hearthmill
