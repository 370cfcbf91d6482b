#pragma once

#include <string>

#include "platform/ChildProcess.h"

namespace hearthmill {

// The per-user folders of the XDG base directory rules: the variable when it holds an absolute
// path, otherwise the default below the home folder. Read from the environment the platform
// gives, not GLib's g_get_user_*_dir: those keep the process's first answer and take a relative
// value as it is.
struct UserFolders {
    std::string state;   // stands for the user's Library folder (logs)
    std::string data;    // stands for the user's Application Support folder
    std::string config;  // holds the user defaults
    std::string cache;
    std::string runtime;  // XDG_RUNTIME_DIR as set (the sandbox's sockets); empty when unset

    static UserFolders fromEnvironment(const platform::Environment& environment);
};

}  // namespace hearthmill
