#pragma once

#include <string>
#include <vector>

namespace hearthmill {

// What the command line asks of the program.
enum class CommandLineRequest {
    run,                  // open the window (the usual case)
    help,                 // print the usage and end
    version,              // print the name and version and end
    printBundleSettings,  // print the id and support folder the build should use, and end
    usageError,           // say what was wrong on standard error and end with status 2
};

enum class UsageError { none, unknownOption, missingValue, unexpectedArgument };

struct CommandLine {
    CommandLineRequest request = CommandLineRequest::run;
    UsageError error = UsageError::none;
    // The argument the error is about, as given.
    std::string offending;
    // The program name followed by the toolkit's own options, in the order given, for the
    // application object to parse; the shell's own options are taken out.
    std::vector<std::string> toolkitArguments;
};

// Reads argv (argv[0] first). An error wins over any request, --help over --version.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The texts printed for --help, --version and a usage error, in the chosen language; each
// ends with a line feed.
std::string helpText(const std::string& program);
std::string versionText(const std::string& version);
std::string usageErrorText(const std::string& program, const CommandLine& commandLine);

}  // namespace hearthmill
