// Labels' image files from the texts a page sends (bare Base64 or data URLs): PNG files only,
// each within the pixel limit of one label.
#include "bridge/LabelImageFiles.h"

#include <string_view>

#include "bridge/Base64.h"
#include "bridge/PngHeader.h"

namespace hearthmill {

std::optional<std::string> labelImageFile(std::string_view text) {
    // The last non-empty piece after a comma is the Base64; a data URL's prefix ends in one.
    std::string_view last;
    std::string_view rest = text;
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

std::vector<std::string> labelImageFiles(const std::vector<std::string_view>& texts) {
    // Decoding costs time and memory by the pixel, whatever the file's size: the pixels a file
    // declares are counted before it is decoded, and a file beyond the limit is left out like
    // one that is no image. Only PNG is read; other formats (SVG above all) can cost far more
    // than their pixels.
    std::vector<std::string> files;
    for (std::string_view text : texts) {
        auto file = labelImageFile(text);
        auto size = file ? pngSize(*file) : std::nullopt;
        if (size && size->pixels() <= labelPixelLimit) {
            files.push_back(std::move(*file));
        }
    }
    return files;
}

}  // namespace hearthmill
