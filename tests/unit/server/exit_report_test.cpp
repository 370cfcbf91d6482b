/*
 * Pins down the text that exitReportDetail builds from a log tail, a child's exit and the code
 * folder. A usable module name in the tail puts an install hint and an empty line in front of the
 * tail, a tail without one comes back alone, and an empty tail gives way to a sentence on the
 * status or signal. Each row is compared as a whole string, so wording, line breaks and shell
 * quoting all count.
 */
#include <gtest/gtest.h>

#include "server/ExitReport.h"

namespace hearthmill {
namespace {

constexpr const char* folder = "/home/tester/project";

TEST(ExitReportTest, HintForAMissingPackageThenTheTailOrHowTheServerEnded) {
    struct Case {
        const char* name;
        std::string tail;
        // The signaled flag decides how code is read: {.signaled = true, .code = 9} becomes
        // "signal 9 (Killed)", while {.code = 120} becomes "status 120". With a tail that is not
        // empty neither is mentioned.
        platform::ChildExit exit;
        // Goes into the hint's commands twice, and each path is quoted as a whole: /my roasts/it's
        // $HOME yields one quoted word ending in /.venv and another ending in /.venv/bin/pip, so
        // the shell neither splits them nor expands $HOME.
        std::string codeFolder;
        std::string detail;
    };
    const std::string flaskHint =
        "The web application needs the Python package “flask”. Install it into the code "
        "folder's environment:\n  python3 -m venv /home/tester/project/.venv && "
        "/home/tester/project/.venv/bin/pip install flask\nthen open Hearthmill again.";
    const Case cases[] = {
        {"missing module",
         "ModuleNotFoundError: No module named 'flask'",
         {},
         folder,
         flaskHint + "\n\nModuleNotFoundError: No module named 'flask'"},
        {"the last missing module of the tail",
         "ModuleNotFoundError: No module named 'first'\nModuleNotFoundError: No module named "
         "'emberly_extras.yaml_io'",
         {},
         folder,
         "The web application needs the Python package “emberly_extras.yaml_io”. Install it "
         "into the code folder's environment:\n  python3 -m venv /home/tester/project/.venv && "
         "/home/tester/project/.venv/bin/pip install emberly_extras.yaml_io\nthen open "
         "Hearthmill again.\n\nModuleNotFoundError: No module named 'first'\n"
         "ModuleNotFoundError: No module named 'emberly_extras.yaml_io'"},
        {"a name that is no Python name gives no command",
         "ModuleNotFoundError: No module named 'x; rm -rf ~'",
         {},
         folder,
         "ModuleNotFoundError: No module named 'x; rm -rf ~'"},
        {"the folder as one shell word each",
         "ModuleNotFoundError: No module named 'flask'",
         {},
         "/my roasts/it's $HOME",
         "The web application needs the Python package “flask”. Install it into the code "
         "folder's environment:\n  python3 -m venv '/my roasts/it'\\''s $HOME/.venv' && "
         "'/my roasts/it'\\''s $HOME/.venv/bin/pip' install flask\nthen open Hearthmill "
         "again.\n\nModuleNotFoundError: No module named 'flask'"},
        {"status left out when the log tells", "boom", {.code = 3}, folder, "boom"},
        {"status with nothing logged", "", {.code = 0}, folder, "The server exited with status 0."},
        {"another status", "", {.code = 120}, folder, "The server exited with status 120."},
        {"signal with nothing logged",
         "",
         {.signaled = true, .code = 9},
         folder,
         "The server was ended by signal 9 (Killed)."},
        {"SIGTERM",
         "",
         {.signaled = true, .code = 15},
         folder,
         "The server was ended by signal 15 (Terminated)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exitReportDetail(c.tail, c.exit, c.codeFolder), c.detail);
    }
}

}  // namespace
}  // namespace hearthmill
