// Where the server code lies: the project folder the application was built for, or the
// application's own resource folder.
#include "app/AppDelegate.h"
#include "app/BundleInfo.h"

namespace hearthmill {

namespace {

constexpr const char* markerFile = "emberly/cli.py";

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

std::optional<std::string> AppDelegate::project() const {
    auto environment = platform.system.environment();
    if (auto found = environment.find("EMBERLY_PROJECT"); found != environment.end()) {
        return found->second;
    }
    return mainBundle().string("EmberlyProject");
}

std::optional<CodeLocation> AppDelegate::codeLocation() {
    if (auto folder = project()) {
        if (platform.files.exists(*folder + "/" + markerFile)) {
            return CodeLocation{.directory = *folder, .environment = {}};
        }
    }
    const auto& resources = mainBundle().resourcePath();
    if (!resources || !platform.files.exists(*resources + "/" + markerFile)) {
        return std::nullopt;
    }
    std::string dataFolder = supportFolder + "/data";
    // The server reports its own trouble with the folder; the shell starts it all the same.
    platform.files.createDirectories(dataFolder);
    platform::Environment environment{{"EMBERLY_DATA", dataFolder}};
    for (const auto& [name, value] :
         mainBundle().stringDictionary("EmberlyEnvironment").value_or(platform::Environment{})) {
        environment[name] = replaceAll(value, "$SUPPORT", supportFolder);
    }
    return CodeLocation{.directory = *resources, .environment = std::move(environment)};
}

}  // namespace hearthmill
