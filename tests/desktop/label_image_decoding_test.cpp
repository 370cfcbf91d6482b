// Label images through gdk-pixbuf: any image it reads, nothing from bytes that are not an
// image, and nothing, without decoding it, from an image of 20,000 x 20,000 pixels.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/gtk/GdkPixbufImage.h"

namespace hearthmill::test {
namespace {

std::uint32_t crc32(const std::string& bytes) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> values{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            }
            values[n] = c;
        }
        return values;
    }();
    std::uint32_t c = 0xffffffffu;
    for (unsigned char byte : bytes) {
        c = table[(c ^ byte) & 0xff] ^ (c >> 8);
    }
    return c ^ 0xffffffffu;
}

std::string bigEndian(std::uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string chunk(const std::string& type, const std::string& data) {
    return bigEndian(std::uint32_t(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A valid black-and-white PNG of that size: one bit a pixel, all zero, compressed.
std::string blankPng(std::uint32_t width, std::uint32_t height) {
    std::string header =
        bigEndian(width) + bigEndian(height) + std::string("\x01\x00\x00\x00\x00", 5);
    g_autoptr(GZlibCompressor) compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, 1);
    std::string row((width + 7) / 8 + 1, '\0');
    std::string compressed;
    char out[65536];
    for (std::uint32_t y = 0; y <= height; ++y) {
        bool last = y == height;
        const char* in = last ? "" : row.data();
        gsize left = last ? 0 : row.size();
        GConverterResult result;
        do {
            gsize read = 0, written = 0;
            result = g_converter_convert(G_CONVERTER(compressor), in, left, out, sizeof out,
                                         last ? G_CONVERTER_INPUT_AT_END : G_CONVERTER_NO_FLAGS,
                                         &read, &written, nullptr);
            compressed.append(out, written);
            in += read;
            left -= read;
        } while (left > 0 ||
                 (last && result != G_CONVERTER_FINISHED && result != G_CONVERTER_ERROR));
    }
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed) +
           chunk("IEND", "");
}

TEST(LabelImageDecodingTest, ReadsImagesAndRefusesWhatIsNoneOrTooLarge) {
    auto small = gtk::GdkPixbufImage::fromData(blankPng(620, 290));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->pixelWidth(), 620);
    EXPECT_EQ(small->pixelHeight(), 290);

    EXPECT_FALSE(gtk::GdkPixbufImage::fromData("not an image at all"));
    EXPECT_FALSE(gtk::GdkPixbufImage::fromData(blankPng(620, 290).substr(0, 40)));
    EXPECT_FALSE(gtk::GdkPixbufImage::fromData(blankPng(20000, 20000)));
}

}  // namespace
}  // namespace hearthmill::test
