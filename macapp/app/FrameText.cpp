/*
 * Turns a window frame into four whole numbers and back, refusing text without exactly four
 * numbers or with a size that is not positive.
 */
#include "app/FrameText.h"

#include <cmath>
#include <cstdio>

namespace hearthmill {

std::string frameText(const platform::Rect& frame) {
    char text[96];
    std::snprintf(text, sizeof text, "%ld %ld %ld %ld", std::lround(frame.x), std::lround(frame.y),
                  std::lround(frame.width), std::lround(frame.height));
    return text;
}

std::optional<platform::Rect> parseFrameText(const std::string& text) {
    long x = 0;
    long y = 0;
    long width = 0;
    long height = 0;
    char rest = 0;
    // A fifth item lands in rest and makes the count 5, so "10 20 1280 860 x" is refused.
    if (std::sscanf(text.c_str(), "%ld %ld %ld %ld %c", &x, &y, &width, &height, &rest) != 4 ||
        width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return platform::Rect{double(x), double(y), double(width), double(height)};
}

}  // namespace hearthmill
