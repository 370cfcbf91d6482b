/*
 * Checks which folder name is accepted from the bundle's EmberlySupportFolder entry. A rejected
 * name is replaced by the default "Emberly" as a whole; it is not trimmed or repaired.
 */
#include <gtest/gtest.h>

#include "app/BundleInfo.h"
#include "app/SupportFolderName.h"

namespace hearthmill {
namespace {

TEST(SupportFolderNameTest, OnlyOnePlainFolderNameIsTakenFromTheBundle) {
    struct Case {
        const char* name;
        std::string info;
        const char* folder;
    };
    // The limit is 64 bytes, not characters: "炉边" counts as 6 in UTF-8. A name of 64 bytes is kept
    // and one of 65 falls back. In the control character row the raw literal leaves \n to the JSON
    // parser, so the name really holds a newline.
    const Case cases[] = {
        {"absent", "{}", "Emberly"},
        {"plain", R"({"EmberlySupportFolder": "Kiln Shop"})", "Kiln Shop"},
        {"non-ASCII", R"({"EmberlySupportFolder": "炉边"})", "炉边"},
        {"64 bytes", R"({"EmberlySupportFolder": ")" + std::string(64, 'k') + "\"}",
         "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
        // Each of these would leave the user's folders or share them with other programs.
        {"empty", R"({"EmberlySupportFolder": ""})", "Emberly"},
        {"parent", R"({"EmberlySupportFolder": ".."})", "Emberly"},
        {"dot", R"({"EmberlySupportFolder": "."})", "Emberly"},
        {"escaping path", R"({"EmberlySupportFolder": "../../escaped"})", "Emberly"},
        {"two components", R"({"EmberlySupportFolder": "a/b"})", "Emberly"},
        {"control character", R"({"EmberlySupportFolder": "a\nb"})", "Emberly"},
        {"65 bytes", R"({"EmberlySupportFolder": ")" + std::string(65, 'k') + "\"}", "Emberly"},
        {"300 bytes", R"({"EmberlySupportFolder": ")" + std::string(300, 'k') + "\"}", "Emberly"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(supportFolderNameFrom(BundleInfo(c.info, std::nullopt)), c.folder);
    }
}

}  // namespace
}  // namespace hearthmill
