#include "artisan/ProfileFile.h"

#include <gtest/gtest.h>

#include <string>

namespace hearthmill::test {
namespace {

TEST(ProfileFileTest, SuggestedNameBecomesOnePlainFileName) {
    struct Case {
        std::string suggested;
        std::string saved;
    };
    const Case cases[] = {
        {"a.alog", "a.alog"},
        {"x/y/z.alog", "z.alog"},
        {"../../x", "x"},
        {"/etc/passwd", "passwd"},
        {"..", "profile.alog"},
        {".", "profile.alog"},
        {"", "profile.alog"},
        {"x/", "profile.alog"},
        {"a/..", "profile.alog"},
        {"My Roast \"A\".alog", "My Roast \"A\".alog"},
        {"line\nbreak\t.alog", "line_break_.alog"},
        {std::string(10'000, 'r') + ".alog", std::string(250, 'r') + ".alog"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(profileFileName(c.suggested), c.saved) << c.suggested.substr(0, 40);
    }
}

TEST(ProfileFileTest, LongNonAsciiNameIsCutBetweenCharacters) {
    std::string name;
    for (int i = 0; i < 200; ++i) {
        name += "烘";
    }
    std::string saved = profileFileName(name + ".alog");
    EXPECT_LE(saved.size(), 255u);
    EXPECT_TRUE(saved.ends_with(".alog"));
    EXPECT_EQ((saved.size() - 5) % 3, 0u) << "no character is cut in half";
}

TEST(ProfileFileTest, LocationIsTheEncodedFileUrlWithTheTemplateSuffix) {
    struct Case {
        const char* path;
        const char* location;
    };
    const Case cases[] = {
        {"/home/u/targets/a.alog", "file:///home/u/targets/a.alog?template"},
        {"/home/u/targets/My Roast \"A\".alog",
         "file:///home/u/targets/My%20Roast%20%22A%22.alog?template"},
        {"/home/u/targets/烘焙.alog", "file:///home/u/targets/%E7%83%98%E7%84%99.alog?template"},
        {"/t/50% #1?.alog", "file:///t/50%25%20%231%3F.alog?template"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(templateLocation(c.path), c.location) << c.path;
    }
}

}  // namespace
}  // namespace hearthmill::test
