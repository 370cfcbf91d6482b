// Label images through gdk-pixbuf: PNG images only, nothing from bytes that are not one (an SVG
// gdk-pixbuf could render included), nothing, without decoding it, from an image of 20,000 x
// 20,000 pixels; read on a worker thread while the main loop goes on, and kept as their files,
// whose pixels are decoded anew for drawing.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/DesktopLoop.h"
#include "platform/gtk/GdkPixbufImage.h"
#include "platform/gtk/GtkPrintSystem.h"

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

// An image gdk-pixbuf reads, but not as PNG; rendered, its filters cost minutes.
constexpr const char* svg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>"
    "<rect width='64' height='64' fill='black'/></svg>";

TEST(LabelImageDecodingTest, ReadsImagesAndRefusesWhatIsNoneOrTooLarge) {
    auto small = gtk::GdkPixbufImage::fromData(blankPng(620, 290));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->pixelWidth(), 620);
    EXPECT_EQ(small->pixelHeight(), 290);
    // No pixels kept: each drawing decodes its own, of the image's size.
    auto pixels = small->decode();
    ASSERT_TRUE(pixels);
    EXPECT_EQ(gdk_pixbuf_get_width(pixels.get()), 620);
    EXPECT_EQ(gdk_pixbuf_get_height(pixels.get()), 290);
    EXPECT_NE(small->decode().get(), pixels.get());
    g_autoptr(GCancellable) cancelled = g_cancellable_new();
    g_cancellable_cancel(cancelled);
    EXPECT_FALSE(small->decode(cancelled));

    g_autoptr(GdkPixbufLoader) reader = gdk_pixbuf_loader_new();
    bool svgReadable = gdk_pixbuf_loader_write(reader, reinterpret_cast<const guchar*>(svg),
                                               strlen(svg), nullptr) &&
                       gdk_pixbuf_loader_close(reader, nullptr);
    EXPECT_TRUE(svgReadable) << "gdk-pixbuf reads SVG here, so refusing it is the shell's doing";
    EXPECT_FALSE(gtk::GdkPixbufImage::fromData(svg));

    EXPECT_FALSE(gtk::GdkPixbufImage::fromData("not an image at all"));
    EXPECT_FALSE(gtk::GdkPixbufImage::fromData(blankPng(620, 290).substr(0, 40)));
    EXPECT_FALSE(gtk::GdkPixbufImage::fromData(blankPng(20000, 20000)));
}

TEST(LabelImageDecodingTest, ImagesAreDecodedAwayFromTheMainLoopAndComeBackOnIt) {
    initGtkOnce();
    gtk::GtkPrintSystem printSystem("");
    // Enough pixels that decoding takes a while.
    std::vector<std::string> files(12, blankPng(4096, 4096));
    files[1] = svg;
    files[2] = "not an image";
    std::optional<platform::PrintSystem::DecodedImages> decoded;
    std::thread::id completedOn;
    printSystem.decodePngImages(files, [&](platform::PrintSystem::DecodedImages images) {
        decoded = std::move(images);
        completedOn = std::this_thread::get_id();
    });
    EXPECT_FALSE(decoded) << "decoded before the call returned";
    // The loop is free meanwhile: what it has to do now runs before the decoding is back.
    std::optional<bool> decodedWhenIdle;
    g_idle_add_once([](gpointer seen) { *static_cast<std::optional<bool>*>(seen) = false; },
                    &decodedWhenIdle);
    ASSERT_TRUE(runUntil([&] {
        if (!decodedWhenIdle && decoded) {
            decodedWhenIdle = true;
        }
        return decoded.has_value();
    }));
    EXPECT_EQ(decodedWhenIdle, false);
    EXPECT_EQ(completedOn, std::this_thread::get_id());
    ASSERT_EQ(decoded->size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*decoded)[i] != nullptr, i != 1 && i != 2);
    }
    EXPECT_EQ((*decoded)[0]->pixelWidth(), 4096);
}

}  // namespace
}  // namespace hearthmill::test
