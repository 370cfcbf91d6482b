#include "app/UserFolders.h"

#include <glib.h>

namespace hearthmill {

namespace {

std::string lookUp(const platform::Environment& environment, const std::string& name) {
    auto found = environment.find(name);
    return found == environment.end() ? std::string() : found->second;
}

std::string joined(const char* folder, const char* below) {
    g_autofree char* path = g_build_filename(folder, below, nullptr);
    return path;
}

// Read from the environment the shell was given rather than through g_get_user_*_dir: those
// read the process's own once and keep it, and GLib 2.74 takes a relative value as it is.
std::string xdgFolder(const platform::Environment& environment, const std::string& variable,
                      const char* home, const char* fallback) {
    std::string value = lookUp(environment, variable);
    // Relative values are invalid by the XDG rules and are ignored.
    if (g_path_is_absolute(value.c_str())) {
        return value;
    }
    return joined(home, fallback);
}

}  // namespace

UserFolders UserFolders::fromEnvironment(const platform::Environment& environment) {
    // Without a home the defaults lie below the root, as the path "$HOME/.config" would.
    std::string homeVariable = lookUp(environment, "HOME");
    const char* home = homeVariable.empty() ? "/" : homeVariable.c_str();
    return UserFolders{
        .state = xdgFolder(environment, "XDG_STATE_HOME", home, ".local/state"),
        .data = xdgFolder(environment, "XDG_DATA_HOME", home, ".local/share"),
        .config = xdgFolder(environment, "XDG_CONFIG_HOME", home, ".config"),
        .cache = xdgFolder(environment, "XDG_CACHE_HOME", home, ".cache"),
        .runtime = lookUp(environment, "XDG_RUNTIME_DIR"),
    };
}

}  // namespace hearthmill
