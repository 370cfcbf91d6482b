#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hearthmill {

// The size a PNG file declares, in pixels.
struct PngSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t pixels() const { return std::uint64_t{width} * height; }
    bool operator==(const PngSize&) const = default;
};

// The size in the header of a PNG file (its signature, then the IHDR chunk), read without
// decoding anything; none when the bytes do not begin as a PNG file does or declare an empty
// or out-of-range size.
std::optional<PngSize> pngSize(std::string_view file);

}  // namespace hearthmill
