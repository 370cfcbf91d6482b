/*
 * Checks the two steps between a Python error in the log and a command the user can paste:
 * missingPythonModule takes the name from the last report of a missing module, and shellWord makes
 * one shell word of any text. Since the name ends up in a command, a name with other characters
 * than ASCII letters, digits, underscores and dots is refused, not quoted.
 */
#include <gtest/gtest.h>

#include "server/MissingModule.h"
#include "server/ShellWord.h"

namespace hearthmill {
namespace {

TEST(MissingModuleTest, OnlyAPlainDottedNameOfTheLastReportCounts) {
    struct Case {
        const char* name;
        std::string log;
        // Empty both when the log holds no such report and when the last report's name is
        // unusable; the result does not tell the two apart.
        std::optional<std::string> module;
    };
    // Each part between dots must be non-empty and must not begin with a digit, so "_c" passes and
    // "1x" does not. A name without its closing quote may be incomplete, as in a clipped line, and
    // is refused too.
    const Case cases[] = {
        {"plain", "ModuleNotFoundError: No module named 'flask'", "flask"},
        {"dotted with digits and underscores", "ModuleNotFoundError: No module named 'a_1.b2._c'",
         "a_1.b2._c"},
        {"the last of several",
         "ModuleNotFoundError: No module named 'old'\nx\n"
         "ModuleNotFoundError: No module named 'new'\n",
         "new"},
        {"last one unusable: no fallback to an earlier one",
         "ModuleNotFoundError: No module named 'old'\nModuleNotFoundError: No module named '$(x)'",
         std::nullopt},
        {"shell characters", "ModuleNotFoundError: No module named 'x; rm -rf ~'", std::nullopt},
        {"quote in the name", "ModuleNotFoundError: No module named \"it's\"", std::nullopt},
        {"leading digit", "ModuleNotFoundError: No module named '1x'", std::nullopt},
        {"empty part", "ModuleNotFoundError: No module named 'a..b'", std::nullopt},
        {"trailing dot", "ModuleNotFoundError: No module named 'a.'", std::nullopt},
        {"empty", "ModuleNotFoundError: No module named ''", std::nullopt},
        {"non-ASCII", "ModuleNotFoundError: No module named 'café'", std::nullopt},
        {"cut off before the quote", "ModuleNotFoundError: No module named 'fla…", std::nullopt},
        {"another error", "ImportError: cannot import name 'x' from 'y'", std::nullopt},
        {"the interpreter's own message", "/usr/bin/python3: No module named emberly.cli",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(missingPythonModule(c.log), c.module);
    }
}

TEST(ShellWordTest, PlainTextStaysAnythingElseIsSingleQuoted) {
    struct Case {
        std::string text;
        std::string word;
    };
    // Within single quotes the shell takes everything literally but the single quote itself. So
    // it's is written as 'it', an escaped quote and 's' joined together, and empty text needs ''
    // or the word would vanish from the command.
    const Case cases[] = {
        {"/home/tester/project/.venv", "/home/tester/project/.venv"},
        {"a-b_c@d%e+f=g:h,i", "a-b_c@d%e+f=g:h,i"},
        {"", "''"},
        {"/my roasts", "'/my roasts'"},
        {"it's", "'it'\\''s'"},
        {"$(reboot)`x`;|&<>*?~!#\"\\", "'$(reboot)`x`;|&<>*?~!#\"\\'"},
        {"line\nfeed", "'line\nfeed'"},
        {"/home/用户", "'/home/用户'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shellWord(c.text), c.word);
    }
}

}  // namespace
}  // namespace hearthmill
