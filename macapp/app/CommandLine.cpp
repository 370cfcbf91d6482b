/*
 * Sorts the arguments into the shell's own requests, options passed on to GTK, and errors, and
 * builds the texts that answer them. parseCommandLine reads all arguments first and picks the
 * request only afterwards, so the order in which options are given does not decide which one wins.
 * Its result feeds usageErrorText, which words the error it recorded. The toolkit options are
 * known from one table, which the help text repeats by hand.
 */
#include "app/CommandLine.h"

#include <array>
#include <string_view>

#include "app/Texts.h"

namespace hearthmill {

namespace {

// The options GTK's own option group takes (gtk_get_option_group); GtkApplication parses them.
struct ToolkitOption {
    // With its dashes but without "=" or a value, as the parser compares it.
    std::string_view name;
    bool takesValue;
};
// An option missing here is refused as unknown before GTK sees it; helpText lists the same options
// and has to change along with this table.
constexpr std::array<ToolkitOption, 5> toolkitOptions{{
    {"--display", true},
    {"--class", true},
    {"--name", true},
    {"--gtk-module", true},
    {"--g-fatal-warnings", false},
}};

// The pointer leads into the static table, so it stays valid; null means that the option is not
// the toolkit's.
const ToolkitOption* toolkitOption(std::string_view name) {
    for (const auto& option : toolkitOptions) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    result.toolkitArguments.push_back(arguments.empty() ? "hearthmill" : arguments.front());
    bool help = false;
    bool version = false;
    bool printBundleSettings = false;
    bool optionsEnded = false;
    // Only the first error is kept; later ones leave both the error and the offending argument as
    // they are.
    auto fail = [&result](UsageError error, const std::string& argument) {
        if (result.error == UsageError::none) {
            result.error = error;
            result.offending = argument;
        }
    };
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.empty() || argument == "-" || argument[0] != '-') {
            // The shell opens nothing it is given.
            fail(UsageError::unexpectedArgument, argument);
        } else if (argument == "--") {
            // The marker is not passed on. Whatever follows it is an unexpected argument, even
            // "--help".
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            help = true;
        } else if (argument == "--version") {
            version = true;
        } else if (argument == "--print-bundle-settings") {
            printBundleSettings = true;
        } else {
            // The name is compared without its value: "--class=Mill" is looked up as "--class".
            // The full argument is still what gets passed on or reported.
            std::string_view name = argument;
            bool valueAttached = false;
            if (auto equals = name.find('='); equals != std::string_view::npos) {
                name = name.substr(0, equals);
                valueAttached = true;
            }
            const ToolkitOption* option = toolkitOption(name);
            // A value attached to an option that takes none, as in "--g-fatal-warnings=1", is
            // refused as unknown too.
            if (!option || (valueAttached && !option->takesValue)) {
                fail(UsageError::unknownOption, argument);
            } else if (option->takesValue && !valueAttached) {
                if (i + 1 >= arguments.size()) {
                    fail(UsageError::missingValue, argument);
                } else {
                    result.toolkitArguments.push_back(argument);
                    // The next argument is taken as the value whatever it looks like: in "--name
                    // --help" the name is "--help" and no help is asked for. Advancing i keeps the
                    // loop from reading it again as an option.
                    result.toolkitArguments.push_back(arguments[++i]);
                }
            } else {
                result.toolkitArguments.push_back(argument);
            }
        }
    }
    // With none of these the request keeps its default, run.
    if (result.error != UsageError::none) {
        result.request = CommandLineRequest::usageError;
    } else if (help) {
        result.request = CommandLineRequest::help;
    } else if (version) {
        result.request = CommandLineRequest::version;
    } else if (printBundleSettings) {
        result.request = CommandLineRequest::printBundleSettings;
    }
    return result;
}

// The first text of each tr pair is English, the second Chinese. Option names and column widths
// are the same in both, so a new option needs a line in each.
std::string helpText(const std::string& program) {
    std::string text = tr("Usage: ", "用法：") + program + tr(" [OPTION…]\n", " [选项…]\n");
    text += tr("Shows the " + appNameEN + " coffee-roasting workspace in a window of its own.\n",
               "在独立窗口中显示" + appNameZH + "咖啡烘焙工作台。\n");
    text += tr("\nOptions:\n", "\n选项：\n");
    text += tr("  -h, --help               Show this help and end\n",
               "  -h, --help               显示本帮助并结束\n");
    text += tr("  --version                Show the version and end\n",
               "  --version                显示版本并结束\n");
    text += tr("\nGTK options:\n", "\nGTK 选项：\n");
    text += tr("  --display=DISPLAY        X display to use\n",
               "  --display=DISPLAY        要使用的 X 显示\n");
    text += tr("  --class=CLASS            Program class as used by the window manager\n",
               "  --class=CLASS            窗口管理器使用的程序类\n");
    text += tr("  --name=NAME              Program name as used by the window manager\n",
               "  --name=NAME              窗口管理器使用的程序名\n");
    text += tr("  --gtk-module=MODULES     Load additional GTK modules\n",
               "  --gtk-module=MODULES     加载额外的 GTK 模块\n");
    text += tr("  --g-fatal-warnings       Make all warnings fatal\n",
               "  --g-fatal-warnings       将所有警告视为致命错误\n");
    return text;
}

std::string versionText(const std::string& version) {
    return tr(appNameEN, appNameZH) + " " + version + "\n";
}

// Meant for a command line whose error is set; with none, only the program name and the closing
// hint are left.
std::string usageErrorText(const std::string& program, const CommandLine& commandLine) {
    std::string text = program + ": ";
    switch (commandLine.error) {
        case UsageError::unknownOption:
            text += tr("unknown option ", "未知选项 ") + commandLine.offending;
            break;
        case UsageError::missingValue:
            text += tr("the option " + commandLine.offending + " needs a value",
                       "选项 " + commandLine.offending + " 需要一个值");
            break;
        case UsageError::unexpectedArgument:
            // The quotes make an empty argument visible, since that counts as unexpected as well.
            text += tr("unexpected argument ", "多余的参数 ") + "'" + commandLine.offending + "'";
            break;
        case UsageError::none:
            break;
    }
    text += tr("\nTry '" + program + " --help' for the options.\n",
               "\n运行“" + program + " --help”查看选项。\n");
    return text;
}

}  // namespace hearthmill
