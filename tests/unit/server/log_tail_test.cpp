/*
 * Checks how tailOfLog cuts a log down to a short, valid piece of text: it looks at the last 64
 * KB, keeps the last twelve lines that are not empty, clips long lines and replaces bytes that are
 * not valid text.
 */
#include <gtest/gtest.h>

#include "server/LogTail.h"

namespace hearthmill {
namespace {

std::string numberedLines(int count, const std::string& between = "\n") {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += "line " + std::to_string(i) + between;
    }
    return text;
}

TEST(LogTailTest, TheLastTwelveNonEmptyLinesOfTheLogsEnd) {
    struct Case {
        const char* name;
        std::string log;
        std::string tail;
    };
    const std::string lastTwelve = numberedLines(30).substr(numberedLines(18).size());
    const std::string stove = "炉";
    std::string stoves;
    // 30000 characters of 3 bytes make 90000 bytes. The last 65536 of them start inside a
    // character, as 65536 leaves 1 when divided by 3, and that stray byte must not appear in the
    // tail.
    for (int i = 0; i < 30000; ++i) {
        stoves += stove;
    }
    std::string clippedStoves;
    // The clip counts characters, not bytes: these 500 take up 1500 bytes.
    for (int i = 0; i < 500; ++i) {
        clippedStoves += stove;
    }
    // The case of exactly 64 KB adds up to 2 + 65532 + 2 = 65536 bytes, so nothing is cut and the
    // line "a" stays.
    const Case cases[] = {
        {"30 lines between blank lines", "\n" + numberedLines(30, "\n\n"),
         lastTwelve.substr(0, lastTwelve.size() - 1)},
        {"fewer than 12 without a final line feed", "a\n\n\nb", "a\nb"},
        {"lines of spaces count as lines", "a\n \nb\n", "a\n \nb"},
        {"only line feeds", "\n\n\n", ""},
        {"empty", "", ""},
        {"invalid UTF-8 replaced byte by byte", "a\n\xff\xfe ok\n", "a\n\uFFFD\uFFFD ok"},
        {"NUL replaced", std::string("a\0b\nc", 5), "a\uFFFDb\nc"},
        {"long line clipped", std::string(2000, 'x') + "\nend", std::string(500, 'x') + "…\nend"},
        {"only the last 64 KB, without the line cut at their start",
         "first line\n" + std::string(std::size_t{64} * 1024, 'z') + "\nend\n", "end"},
        {"exactly 64 KB keeps its first line",
         "a\n" + std::string(std::size_t{64} * 1024 - 4, 'z') + "\nb",
         "a\n" + std::string(500, 'z') + "…\nb"},
        {"one huge line cut inside a character", stoves, clippedStoves + "…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tailOfLog(c.log), c.tail);
    }
}

}  // namespace
}  // namespace hearthmill
