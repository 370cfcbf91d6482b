#include "bridge/PngHeader.h"

namespace hearthmill {

namespace {

constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
// The first chunk: its length (13), its type, then width and height.
constexpr std::string_view headerChunk("\0\0\0\x0dIHDR", 8);

std::uint32_t bigEndian(std::string_view bytes) {
    std::uint32_t value = 0;
    for (char byte : bytes.substr(0, 4)) {
        value = value << 8 | static_cast<unsigned char>(byte);
    }
    return value;
}

}  // namespace

std::optional<PngSize> pngSize(std::string_view file) {
    if (file.size() < signature.size() + headerChunk.size() + 8 || !file.starts_with(signature) ||
        file.substr(signature.size(), 8) != headerChunk) {
        return std::nullopt;
    }
    PngSize size{.width = bigEndian(file.substr(16)), .height = bigEndian(file.substr(20))};
    // PNG allows each side from 1 to 2^31 - 1.
    constexpr std::uint32_t largest = 0x7fffffffu;
    if (size.width == 0 || size.height == 0 || size.width > largest || size.height > largest) {
        return std::nullopt;
    }
    return size;
}

}  // namespace hearthmill
