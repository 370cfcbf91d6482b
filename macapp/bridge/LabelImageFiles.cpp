// Labels' image files from the texts a page sends (bare Base64 or data URLs): PNG files only,
// within one pixel budget per request.
#include "bridge/LabelImageFiles.h"

#include <string_view>

#include "bridge/Base64.h"
#include "bridge/PngHeader.h"

namespace hearthmill {

std::optional<std::string> labelImageFile(const std::string& text) {
    // The last non-empty piece after a comma is the Base64; a data URL's prefix ends in one.
    std::string_view last;
    std::string_view rest(text);
    while (!rest.empty()) {
        auto comma = rest.find(',');
        auto piece = rest.substr(0, comma);
        if (!piece.empty()) {
            last = piece;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    auto data = decodeStrictBase64(last);
    if (!data || data->empty()) {
        return std::nullopt;
    }
    return data;
}

std::vector<std::string> labelImageFilesWithinBudget(const std::vector<std::string>& texts) {
    // Decoding costs time and memory by the pixel, whatever the file's size: the pixels a file
    // declares are counted before it is decoded, and a file that would take the request past
    // the budget is left out like one that is no image. Only PNG is read; other formats (SVG
    // above all) can cost far more than their pixels.
    std::uint64_t budget = labelPixelBudget;
    std::vector<std::string> files;
    for (const auto& text : texts) {
        auto file = labelImageFile(text);
        auto size = file ? pngSize(*file) : std::nullopt;
        if (size && size->pixels() <= budget) {
            budget -= size->pixels();
            files.push_back(std::move(*file));
        }
    }
    return files;
}

}  // namespace hearthmill
