#include <glib.h>

#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

std::string base64(const std::string& bytes) {
    g_autofree char* text =
        g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    return text;
}

class LabelImageTest : public ShellTest {};

TEST_F(LabelImageTest, DecodesStrictStandardBase64BareOrAfterAComma) {
    const std::string image = base64("IMG label 62x29");  // ends in one "="
    const struct {
        std::string text;
        std::optional<std::string> bytes;
    } cases[] = {
        {image, "IMG label 62x29"},
        {"data:image/png;base64," + image, "IMG label 62x29"},
        {"a,b,," + image + ",", "IMG label 62x29"},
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
        {base64("PNG but not an image"), std::nullopt},
        {"", std::nullopt},
        {",,,", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) {
        SCOPED_TRACE(text);
        auto decoded = app().labelImage(text);
        ASSERT_EQ(decoded != nullptr, bytes.has_value());
        if (decoded) {
            EXPECT_EQ(static_cast<const FakeImage&>(*decoded).bytes, *bytes);
        }
    }
}

TEST_F(LabelImageTest, HugeTextDecodesInFullOrNotAtAll) {
    std::string bytes = "IMG" + std::string(std::size_t{3} * 1024 * 1024, '\x7f');
    auto decoded = app().labelImage(base64(bytes));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(static_cast<const FakeImage&>(*decoded).bytes.size(), bytes.size());
    std::string broken = base64(bytes);
    broken[broken.size() / 2] = '*';
    EXPECT_FALSE(app().labelImage(broken));
}

}  // namespace
}  // namespace hearthmill::test
