#include <glib.h>

#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

std::string base64(const std::string& bytes) {
    g_autofree char* text =
        g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    return text;
}

class LabelImageTest : public ShellTest {
  protected:
    // The tags of the images the texts give, once their decoding has come back.
    std::optional<std::vector<std::string>> decode(const std::vector<std::string>& texts) {
        std::optional<std::vector<std::string>> tags;
        app().labelImages(texts, [&](platform::PrintSystem::DecodedImages images) {
            tags.emplace();
            for (const auto& image : images) {
                tags->push_back(static_cast<const FakeImage&>(*image).bytes);
            }
        });
        fake.queue.runReady();
        return tags;
    }
};

TEST_F(LabelImageTest, ReadsStrictStandardBase64BareOrAfterAComma) {
    const std::string file = "IMG label 62x29";
    const std::string image = base64(file);  // ends in one "="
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
        EXPECT_EQ(AppDelegate::labelImageFile(text), bytes);
    }
}

TEST_F(LabelImageTest, HugeTextReadsInFullOrNotAtAll) {
    std::string bytes = "IMG" + std::string(std::size_t{3} * 1024 * 1024, '\x7f');
    EXPECT_EQ(AppDelegate::labelImageFile(base64(bytes)), bytes);
    std::string broken = base64(bytes);
    broken[broken.size() / 2] = '*';
    EXPECT_FALSE(AppDelegate::labelImageFile(broken));
}

TEST_F(LabelImageTest, OnlyPngFilesAreDecodedAndTheyComeBackLaterInOrder) {
    std::optional<std::vector<std::string>> tags;
    app().labelImages({base64(pngFile("one")), "data:image/svg+xml;base64," + base64("<svg/>"),
                       base64("GIF89a" + std::string(40, '\0')), base64(pngFile("corrupt")),
                       base64(pngFile("two"))},
                      [&](platform::PrintSystem::DecodedImages images) {
                          tags.emplace();
                          for (const auto& image : images) {
                              tags->push_back(static_cast<const FakeImage&>(*image).bytes);
                          }
                      });
    // The decoder got the two PNG files and nothing else; nothing came back yet.
    EXPECT_EQ(fake.log.startingWith({"print.decode"}), std::vector<std::string>{"print.decode 3"});
    EXPECT_FALSE(tags);
    fake.queue.runReady();
    EXPECT_EQ(tags, (std::vector<std::string>{"one", "two"}));
}

TEST_F(LabelImageTest, AFileThatIsNoPngIsNeverHandedToTheDecoder) {
    // An SVG in a data URL named as PNG, a PNG signature with a broken header, empty sizes.
    const std::string png = pngFile("x");
    const std::string cases[] = {
        "data:image/png;base64," + base64("<svg width='8000' height='8000'/>"),
        base64(png.substr(0, 8)),
        base64(png.substr(0, 23)),
        base64(png.substr(0, 12) + "IHDX" + png.substr(16)),
        base64(pngFile("x", 0, 10)),
        base64(pngFile("x", 10, 0)),
        base64(pngFile("x", 0x80000000u, 1)),
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        fake.log.clear();
        EXPECT_EQ(decode({text}), std::vector<std::string>{});
        EXPECT_TRUE(fake.log.startingWith({"print.decode"}).empty());
    }
}

TEST_F(LabelImageTest, ARequestDecodesNoMorePixelsThanItsBudget) {
    const std::uint64_t budget = AppDelegate::labelPixelBudget;
    const struct {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> decoded;
    } cases[] = {
        {"one image of the whole budget", {pngFile("all", 4096, 4096)}, {"all"}},
        {"one image a row beyond it", {pngFile("big", 4096, 4097)}, {}},
        {"8192 x 8192, twenty times",
         std::vector<std::string>(20, pngFile("huge", 8192, 8192)),
         {}},
        {"labels until the budget is used up",
         {pngFile("a", 2048, 4096), pngFile("b", 2048, 4096), pngFile("c", 1, 1),
          pngFile("d", 10, 10)},
         {"a", "b"}},
        {"a huge one left out, the small ones after it kept",
         {pngFile("huge", 65535, 65535), pngFile("a", 732, 343), pngFile("b", 732, 343)},
         {"a", "b"}},
    };
    static_assert(budget == 4096ull * 4096);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> texts;
        for (const auto& file : c.files) {
            texts.push_back(base64(file));
        }
        EXPECT_EQ(decode(texts), c.decoded);
    }
}

TEST_F(LabelImageTest, ADecodingThatEndsAfterTheApplicationStateDoesNothing) {
    bool called = false;
    app().labelImages({base64(pngFile("one"))},
                      [&](platform::PrintSystem::DecodedImages) { called = true; });
    delegate.reset();
    fake.queue.runReady();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace hearthmill::test
