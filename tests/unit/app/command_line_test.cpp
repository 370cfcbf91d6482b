/*
 * Checks command line parsing and the texts printed for it. parseCommandLine sorts arguments into
 * a request, the first error with its offending argument, and a list of arguments passed on to
 * GTK. The second half feeds a parse result to usageErrorText and checks the wording, which
 * depends on the language and names settled process-wide beforehand. Those settings outlive a
 * test, so the fixture puts them back.
 */
#include <gtest/gtest.h>

#include "app/BundleInfo.h"
#include "app/CommandLine.h"
#include "app/Texts.h"

namespace hearthmill {
namespace {

using Arguments = std::vector<std::string>;

TEST(CommandLineTest, RequestsErrorsAndTheArgumentsLeftForTheToolkit) {
    struct Case {
        const char* name;
        Arguments arguments;
        CommandLineRequest request;
        UsageError error;
        std::string offending;
        Arguments toolkit;  // after the program name
    };
    using R = CommandLineRequest;
    using E = UsageError;
    // An option that needs a value takes the next argument whatever it looks like: {"--name",
    // "--help"} stays a run request and both pass through. An error outranks a request, so
    // {"--help", "-x"} is a usage error about -x even though --help came first. After "--" nothing
    // counts as an option, which makes "--help" an unexpected argument there.
    const Case cases[] = {
        {"nothing", {}, R::run, E::none, "", {}},
        {"help", {"--help"}, R::help, E::none, "", {}},
        {"short help", {"-h"}, R::help, E::none, "", {}},
        {"version", {"--version"}, R::version, E::none, "", {}},
        {"help wins over version", {"--version", "--help"}, R::help, E::none, "", {}},
        {"bundle settings", {"--print-bundle-settings"}, R::printBundleSettings, E::none, "", {}},
        {"display with its value apart",
         {"--display", ":3"},
         R::run,
         E::none,
         "",
         {"--display", ":3"}},
        {"display with its value attached",
         {"--display=:3"},
         R::run,
         E::none,
         "",
         {"--display=:3"}},
        {"every GTK option kept in order",
         {"--g-fatal-warnings", "--class", "Roaster", "--name=kiln", "--gtk-module=a11y"},
         R::run,
         E::none,
         "",
         {"--g-fatal-warnings", "--class", "Roaster", "--name=kiln", "--gtk-module=a11y"}},
        {"a value that looks like an option",
         {"--name", "--help"},
         R::run,
         E::none,
         "",
         {"--name", "--help"}},
        {"GTK options beside version",
         {"--display=:3", "--version"},
         R::version,
         E::none,
         "",
         {"--display=:3"}},
        {"unknown option", {"--bogus"}, R::usageError, E::unknownOption, "--bogus", {}},
        {"unknown option with a value",
         {"--bogus=1"},
         R::usageError,
         E::unknownOption,
         "--bogus=1",
         {}},
        {"a value for a switch",
         {"--g-fatal-warnings=yes"},
         R::usageError,
         E::unknownOption,
         "--g-fatal-warnings=yes",
         {}},
        {"GApplication's own help is not offered",
         {"--help-all"},
         R::usageError,
         E::unknownOption,
         "--help-all",
         {}},
        {"an unknown option beats help",
         {"--help", "-x"},
         R::usageError,
         E::unknownOption,
         "-x",
         {}},
        {"first error is the one told", {"-x", "-y"}, R::usageError, E::unknownOption, "-x", {}},
        {"display without its value",
         {"--display"},
         R::usageError,
         E::missingValue,
         "--display",
         {}},
        {"a file", {"roast.alog"}, R::usageError, E::unexpectedArgument, "roast.alog", {}},
        {"a lone dash", {"-"}, R::usageError, E::unexpectedArgument, "-", {}},
        {"an option after the end of options",
         {"--", "--help"},
         R::usageError,
         E::unexpectedArgument,
         "--help",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first element is the program name, as in main's argv. It is not parsed as an
        // argument, and it must also lead the toolkit list.
        Arguments argv{"/usr/bin/hearthmill"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        CommandLine parsed = parseCommandLine(argv);
        EXPECT_EQ(parsed.request, c.request);
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_EQ(parsed.offending, c.offending);
        Arguments toolkit{"/usr/bin/hearthmill"};
        toolkit.insert(toolkit.end(), c.toolkit.begin(), c.toolkit.end());
        // The toolkit list is compared for rows without an error; the {} in an error row is a
        // filler and claims nothing about the parser's output.
        if (c.error == E::none) {
            EXPECT_EQ(parsed.toolkitArguments, toolkit);
        }
    }
}

class CommandLineTextTest : public ::testing::Test {
  protected:
    // Settling with no languages and an empty BundleInfo brings back the default names, so "Kiln"
    // can't leak into a later test in the same process.
    void TearDown() override { settleLanguageAndNames({}, BundleInfo()); }
};

TEST_F(CommandLineTextTest, TextsNameTheProgramTheOptionAndTheApplication) {
    // This must come before the text calls, since they read the settled name and language when
    // called.
    settleLanguageAndNames({"en_GB"}, BundleInfo(R"({"AppNameEnglish": "Kiln"})", std::nullopt));
    EXPECT_EQ(versionText("1.2.3"), "Kiln 1.2.3\n");
    std::string help = helpText("hearthmill");
    // The usage line takes the program name from the argument, while the version line above takes
    // the application name from the bundle.
    EXPECT_TRUE(help.starts_with("Usage: hearthmill [OPTION…]\n")) << help;
    for (const char* option : {"--help", "--version", "--display=DISPLAY", "--gtk-module"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    CommandLine wrong = parseCommandLine({"hearthmill", "--bogus"});
    EXPECT_EQ(usageErrorText("hearthmill", wrong),
              "hearthmill: unknown option --bogus\nTry 'hearthmill --help' for the options.\n");

    // The parse result made under English is used again here. It carries an error kind and the
    // offending argument rather than finished wording, so the same value now reads in Chinese.
    settleLanguageAndNames({"zh_CN"}, BundleInfo(R"({"AppNameChinese": "窑"})", std::nullopt));
    EXPECT_EQ(versionText("1.2.3"), "窑 1.2.3\n");
    EXPECT_NE(usageErrorText("hearthmill", wrong).find("未知选项 --bogus"), std::string::npos);
}

}  // namespace
}  // namespace hearthmill
