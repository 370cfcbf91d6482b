/*
 * Checks how qtSettingsText finds one key in the text of a Qt settings file and decodes its value.
 * A table of small files covers groups, repeated keys, quoting, escapes and typed values, and a
 * second test makes the same call on a text of more than 10 MB. The result is an optional: a key
 * with nothing after the = gives an empty string, while an absent key or a value that is not plain
 * text gives nullopt.
 */
#include "artisan/QtSettings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace hearthmill::test {
namespace {

TEST(QtSettingsTest, ReadsTheAutosavePathAsQtWritesIt) {
    struct Case {
        const char* name;
        std::string file;
        std::optional<std::string> path;
    };
    // The strings that hold a NUL are built with an explicit length, since construction from a
    // bare literal would stop at the NUL: "/a\0b" with length 4 keeps the b after it.
    const Case cases[] = {
        {"absent file text", "", std::nullopt},
        {"plain", "[General]\nautosavepath=/home/u/roasts\n", "/home/u/roasts"},
        {"outside any group", "autosavepath=/home/u/roasts\n[Other]\nx=1\n", "/home/u/roasts"},
        {"empty value", "[General]\nautosavepath=\n", ""},
        {"other group only", "[Recent]\nautosavepath=/elsewhere\n", std::nullopt},
        {"Qt's own group named General", "[%General]\nautosavepath=/elsewhere\n", std::nullopt},
        {"later group does not count", "[General]\nautosavepath=/a\n[Other]\nautosavepath=/b\n",
         "/a"},
        {"key repeated: the last counts", "[General]\nautosavepath=/a\nautosavepath=/b\n", "/b"},
        {"spaces around the value dropped", "[General]\nautosavepath =  /a b  \r\n", "/a b"},
        {"quoted keeps its spaces", "[General]\nautosavepath=\" /a, b \"\n", " /a, b "},
        {"escapes", "[General]\nautosavepath=/a\\\\b\\\"c\\td\\ne\\rf\n", "/a\\b\"c\td\ne\rf"},
        {"octal NUL escape", std::string("[General]\nautosavepath=/a\\0b\n"),
         std::string("/a\0b", 4)},
        {"Qt 5 code points", "[General]\nautosavepath=/home/\\x70d8\\x7119 \\xe9t\\xe9\n",
         "/home/烘焙 été"},
        {"Qt 5 surrogate pair", "[General]\nautosavepath=/\\xd83d\\xde00\n", "/😀"},
        {"Qt 6 plain UTF-8", "[General]\nautosavepath=/home/烘焙 été\n", "/home/烘焙 été"},
        {"@String", "[General]\nautosavepath=@String(@roasts)\n", "@roasts"},
        {"@@ stands for @", "[General]\nautosavepath=@@roasts\n", "@roasts"},
        {"another type is no text", "[General]\nautosavepath=@Variant(\\0\\0\\0\\x7f)\n",
         std::nullopt},
        {"a list is no text", "[General]\nautosavepath=/a, /b\n", std::nullopt},
        {"comment lines", "; autosavepath=/x\n# autosavepath=/y\nautosavepath=/z\n", "/z"},
        {"binary", std::string("\x00\xff\xfe[Gen\x01", 8) + "\n=\n[\n", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qtSettingsText(c.file, "autosavepath"), c.path) << c.name;
    }
}

TEST(QtSettingsTest, HugeFileIsReadThrough) {
    std::string file = "[General]\n";
    // Each filler line is 108 bytes, so the loop adds about 97,000 of them. The wanted key comes
    // after the last, and a reader that gave up early would return nullopt.
    while (file.size() < 10 * 1024 * 1024) {
        file += "filler=" + std::string(100, 'x') + "\n";
    }
    file += "autosavepath=/found\n";
    EXPECT_EQ(qtSettingsText(file, "autosavepath"), "/found");
}

}  // namespace
}  // namespace hearthmill::test
