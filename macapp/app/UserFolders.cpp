#include "app/UserFolders.h"

namespace hearthmill {

namespace {

std::string lookUp(const platform::Environment& environment, const std::string& name) {
    auto found = environment.find(name);
    return found == environment.end() ? std::string() : found->second;
}

std::string xdgFolder(const platform::Environment& environment, const std::string& variable,
                      const std::string& home, const std::string& fallback) {
    std::string value = lookUp(environment, variable);
    // Relative values are invalid by the XDG rules and are ignored.
    if (!value.empty() && value.front() == '/') {
        return value;
    }
    return home + "/" + fallback;
}

}  // namespace

UserFolders UserFolders::fromEnvironment(const platform::Environment& environment) {
    std::string home = lookUp(environment, "HOME");
    while (home.size() > 1 && home.back() == '/') {
        home.pop_back();
    }
    if (home == "/") {
        home.clear();
    }
    return UserFolders{
        .state = xdgFolder(environment, "XDG_STATE_HOME", home, ".local/state"),
        .data = xdgFolder(environment, "XDG_DATA_HOME", home, ".local/share"),
        .config = xdgFolder(environment, "XDG_CONFIG_HOME", home, ".config"),
        .cache = xdgFolder(environment, "XDG_CACHE_HOME", home, ".cache"),
        .runtime = lookUp(environment, "XDG_RUNTIME_DIR"),
    };
}

}  // namespace hearthmill
