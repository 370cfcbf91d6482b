/*
 * Looks through the libraries mapped into this process for the voice library and, when it is
 * found, puts its path into LD_PRELOAD for processes started later. The choice depends only on the
 * two arguments given, the library list and the user's preload.
 */
#include "platform/gtk/SymbolLookupOrder.h"

#include "platform/gtk/ShellOnlyEnvironment.h"

#include <link.h>

#include <string_view>

namespace hearthmill::gtk {

namespace {

// Matched as a prefix, so a versioned name such as libflite_cmu_time_awb.so.1 counts too.
constexpr std::string_view voiceLibraryName = "libflite_cmu_time_awb.so";

std::vector<std::string> loadedLibraries() {
    std::vector<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && *info->dlpi_name) {
                static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
            }
            return 0;
        },
        &paths);
    return paths;
}

}  // namespace

std::optional<std::string> voiceLibraryToPreload(const std::vector<std::string>& loaded,
                                                 const char* userPreload) {
    if (userPreload && *userPreload) {
        return std::nullopt;
    }
    for (const std::string& path : loaded) {
        std::string_view name(path);
        // Without a slash, npos + 1 wraps to 0 and the whole name stays.
        name.remove_prefix(name.find_last_of('/') + 1);
        // Only an absolute path: ld.so would look up a bare name again in every process.
        if (path.starts_with('/') && name.starts_with(voiceLibraryName)) {
            return path;
        }
    }
    return std::nullopt;
}

void searchVoiceLibraryFirstInWebKitHelpers() {
    if (auto path = voiceLibraryToPreload(loadedLibraries(), g_getenv("LD_PRELOAD"))) {
        setForTheShellAloneUnlessGiven("LD_PRELOAD", path->c_str());
    }
}

}  // namespace hearthmill::gtk
