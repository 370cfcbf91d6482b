// A label's image from the text a page sends: bare Base64 or a data URL.
#include "app/AppDelegate.h"
#include "bridge/Base64.h"

namespace hearthmill {

std::shared_ptr<const platform::Image> AppDelegate::labelImage(const std::string& text) {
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
        return nullptr;
    }
    return platform.printSystem.imageFromData(*data);
}

}  // namespace hearthmill
