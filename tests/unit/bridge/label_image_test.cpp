/*
 * Checks how label images that arrive as text become files for printing. labelImageFile turns one
 * Base64 text into bytes or gives no value, and labelImageFiles takes a whole list, leaves out
 * what is no PNG or has too many pixels, and keeps the order of the rest. The inputs are made by
 * encoding known bytes, so the expected results are those same bytes.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include "bridge/LabelImageFiles.h"
#include "doubles/FakePrintSystem.h"

namespace hearthmill::test {
namespace {

// GLib allocates the text and g_autofree frees it on return, after the returned string has taken
// its copy.
std::string base64(const std::string& bytes) {
    g_autofree char* text =
        g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    return text;
}

TEST(LabelImageTest, ReadsStrictStandardBase64BareOrAfterAComma) {
    const std::string file = "IMG label 62x29";
    const std::string image = base64(file);  // ends in one "="
    // In the row with several commas the image is the last piece that is not empty; the row of
    // commas alone has no such piece. Whitespace is refused even where other decoders skip it, and
    // so are the "-" and "_" of the URL alphabet.
    const struct {
        std::string text;
        std::optional<std::string> bytes;
    } cases[] = {
        {image, file},
        {"data:image/png;base64," + image, file},
        {"a,b,," + image + ",", file},
        {base64("IMG12"), "IMG12"},
        {base64("IMG123"), "IMG123"},
        {image.substr(0, 8) + "\n" + image.substr(8), std::nullopt},
        {image.substr(0, 8) + " " + image.substr(8), std::nullopt},
        {image + "\n", std::nullopt},
        {image.substr(0, image.size() - 1), std::nullopt},
        {base64("IMG-_?"), "IMG-_?"},
        {"SU1H-_8=", std::nullopt},
        {"SU1H=A==", std::nullopt},
        {"SU1HYQ=", std::nullopt},
        {"not base64!", std::nullopt},
        {"", std::nullopt},
        {",,,", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) {
        SCOPED_TRACE(text);
        // Comparing optionals tells a refusal from an empty file: the empty text must give no
        // value, not an empty string.
        EXPECT_EQ(labelImageFile(text), bytes);
    }
}

TEST(LabelImageTest, HugeTextReadsInFullOrNotAtAll) {
    // 3 MiB and 3 bytes become 4,194,308 characters, as every 3 bytes take 4.
    std::string bytes = "IMG" + std::string(std::size_t{3} * 1024 * 1024, '\x7f');
    EXPECT_EQ(labelImageFile(base64(bytes)), bytes);
    std::string broken = base64(bytes);
    // One bad character halfway must refuse the whole text, not yield the half decoded before it.
    broken[broken.size() / 2] = '*';
    EXPECT_FALSE(labelImageFile(broken));
}

TEST(LabelImageTest, AFileThatIsNoPngIsLeftOut) {
    // An SVG in a data URL named as PNG, a GIF, a PNG signature with a broken header, empty
    // sizes; the PNG files around them are kept in order.
    const std::string png = pngFile("x");
    // The cuts follow the layout of a PNG: 8 bytes of signature, a length, the type at 12 to 15,
    // width at 16 to 19 and height at 20 to 23. So 23 bytes lack just the last byte of the height,
    // and 0x80000000 is one above the largest size PNG allows.
    const std::vector<std::string> texts = {
        base64(pngFile("one")),
        "data:image/png;base64," + base64("<svg width='8000' height='8000'/>"),
        base64("GIF89a" + std::string(40, '\0')),
        base64(png.substr(0, 8)),
        base64(png.substr(0, 23)),
        base64(png.substr(0, 12) + "IHDX" + png.substr(16)),
        base64(pngFile("x", 0, 10)),
        base64(pngFile("x", 10, 0)),
        base64(pngFile("x", 0x80000000u, 1)),
        base64(pngFile("two")),
    };
    EXPECT_EQ(labelImageFiles({texts.begin(), texts.end()}),
              (std::vector<std::string>{pngFile("one"), pngFile("two")}));
}

// The files of n labels of that size, each a tag of its own.
std::vector<std::string> labels(int n, std::uint32_t width, std::uint32_t height) {
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
        // Differing tags make a lost or swapped label show up in the comparison.
        files.push_back(pngFile("label" + std::to_string(i), width, height));
    }
    return files;
}

std::vector<std::string> concatenated(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(LabelImageTest, EveryLabelWithinThePixelLimitIsKeptInOrder) {
    const std::string huge = pngFile("huge", 65535, 65535);
    // 4096 x 4097 is 16,781,312 pixels, one row of 4096 above the limit of 16,777,216, which 4096
    // x 4096 meets exactly.
    const std::string overLimit = pngFile("big", 4096, 4097);
    const std::string atLimit = pngFile("all", 4096, 4096);
    const struct {
        const char* what;
        // The limit holds for each label, not for their sum: three files at the limit make
        // 50,331,648 pixels together and all stay.
        std::vector<std::string> files;
        std::vector<std::string> kept;
    } cases[] = {
        // 62 x 29 mm at 300 dpi: a hundred of them are 25 Mi pixels, a thousand 251 Mi.
        {"a sheet of 100 labels of 732 x 343", labels(100, 732, 343), labels(100, 732, 343)},
        {"a sheet of 1,000 labels of 732 x 343", labels(1000, 732, 343), labels(1000, 732, 343)},
        {"labels at the limit, one after another",
         {atLimit, atLimit, atLimit},
         {atLimit, atLimit, atLimit}},
        {"one a row beyond the limit left out, those around it kept",
         concatenated({labels(3, 732, 343), {overLimit}, labels(2, 2048, 4096)}),
         concatenated({labels(3, 732, 343), labels(2, 2048, 4096)})},
        {"a huge one first, the small ones after it kept",
         concatenated({{huge}, labels(2, 732, 343)}), labels(2, 732, 343)},
        {"8192 x 8192, twenty times", std::vector<std::string>(20, pngFile("x", 8192, 8192)), {}},
    };
    // The sizes in the rows are chosen around this value, so a changed limit stops the build here
    // until they are chosen anew.
    static_assert(labelPixelLimit == 4096ull * 4096);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> texts;
        for (const auto& file : c.files) {
            texts.push_back("data:image/png;base64," + base64(file));
        }
        EXPECT_EQ(labelImageFiles({texts.begin(), texts.end()}), c.kept);
    }
}

}  // namespace
}  // namespace hearthmill::test
