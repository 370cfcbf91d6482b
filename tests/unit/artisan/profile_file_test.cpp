/*
 * Checks the two text conversions a downloaded profile goes through. profileFileName turns a
 * server's suggestion into a single file name that is valid UTF-8 and within a byte limit;
 * templateLocation turns the saved path into an encoded file URL ending in "?template". The long
 * and invalid names test the order of the steps, because replacing bad bytes makes a name longer
 * before it is shortened.
 */
#include "artisan/ProfileFile.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <string>

namespace hearthmill::test {
namespace {

TEST(ProfileFileTest, SuggestedNameBecomesOnePlainFileName) {
    struct Case {
        std::string suggested;
        std::string saved;
    };
    // Only the part after the last slash is kept; if that is empty, "." or "..", the fixed name
    // takes over. Shortening spares the ending: 239 letters and the 5 bytes of ".alog" make 244.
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
        {std::string(10'000, 'r') + ".alog", std::string(239, 'r') + ".alog"},
        // Bytes that are not UTF-8 become U+FFFD, so the name is cut between characters.
        {"roast\xff.alog", "roast\uFFFD.alog"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(profileFileName(c.suggested), c.saved) << c.suggested.substr(0, 40);
    }
}

// The engine writes NAME.wkdownload first: a name of 245 to 255 bytes failed as too long.
TEST(ProfileFileTest, NameLeavesRoomForTheEnginesTemporaryEnding) {
    // ".wkdownload" takes 11 bytes, and 244 + 11 = 255.
    EXPECT_EQ(profileNameLimit, 244u);
    for (std::size_t length : {243, 244, 245, 250, 255, 256}) {
        SCOPED_TRACE(length);
        // The ending accounts for 5 bytes, so the suggestion is exactly as long as the case says.
        std::string saved = profileFileName(std::string(length - 5, 'r') + ".alog");
        EXPECT_EQ(saved.size(), std::min(length, profileNameLimit));
        EXPECT_TRUE(saved.ends_with(".alog"));
    }
}

// Shortened, a name of bytes that are not UTF-8 came out as "." or empty.
TEST(ProfileFileTest, ShortenedNameOfInvalidBytesIsStillAName) {
    // An invalid byte grows to the three bytes of U+FFFD, so even the 250 bytes of \xE7 end up far
    // beyond the limit and must be cut after the replacement.
    for (const std::string& suggested :
         {"&" + std::string(328, '\x9A') + ".", std::string(400, '\x9A') + ".",
          std::string(300, '\x80'), "." + std::string(300, '\xC3') + "..",
          std::string(250, '\xE7') + ".alog"}) {
        SCOPED_TRACE(suggested.size());
        std::string saved = profileFileName(suggested);
        EXPECT_LE(saved.size(), profileNameLimit);
        EXPECT_NE(saved, ".");
        EXPECT_NE(saved, "..");
        EXPECT_FALSE(saved.empty());
        EXPECT_TRUE(g_utf8_validate(saved.data(), gssize(saved.size()), nullptr));
    }
    EXPECT_TRUE(profileFileName("&" + std::string(328, '\x9A') + ".").starts_with("&\uFFFD"));
}

TEST(ProfileFileTest, LongNonAsciiNameIsCutBetweenCharacters) {
    std::string name;
    for (int i = 0; i < 200; ++i) {
        name += "烘";
    }
    std::string saved = profileFileName(name + ".alog");
    EXPECT_LE(saved.size(), profileNameLimit);
    EXPECT_TRUE(saved.ends_with(".alog"));
    // The character takes three bytes in UTF-8. Of the 244 bytes, 239 remain beside the ending,
    // room for at most 79 whole characters or 237 bytes.
    EXPECT_EQ((saved.size() - 5) % 3, 0u) << "no character is cut in half";
}

TEST(ProfileFileTest, LocationIsTheEncodedFileUrlWithTheTemplateSuffix) {
    struct Case {
        const char* path;
        const char* location;
    };
    // "?" and "#" inside a path must be escaped, so that the only bare question mark is the one
    // before "template". Characters outside ASCII are escaped byte by byte.
    const Case cases[] = {
        {"/home/u/targets/a.alog", "file:///home/u/targets/a.alog?template"},
        {"/home/u/targets/My Roast \"A\".alog",
         "file:///home/u/targets/My%20Roast%20%22A%22.alog?template"},
        {"/home/u/targets/烘焙.alog", "file:///home/u/targets/%E7%83%98%E7%84%99.alog?template"},
        {"/t/50% #1?.alog", "file:///t/50%25%20%231%3F.alog?template"},
        // What a path may hold as it is stays so; ";" and "\\" are escaped.
        {"/t/a&b=c+d,(e)'~;\\.alog", "file:///t/a&b=c+d,(e)'~%3B%5C.alog?template"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(templateLocation(c.path), c.location) << c.path;
    }
    EXPECT_EQ(templateLocation("targets/a.alog"), std::nullopt) << "not absolute";
}

}  // namespace
}  // namespace hearthmill::test
