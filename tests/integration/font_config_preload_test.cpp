// The web process's font configuration, loaded on a thread before the engine asks for it.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <string>

#include "platform/webextension/FontConfigPreload.h"

namespace hearthmill::webextension {
namespace {

// Whether the current configuration was read from `path`.
bool currentConfigurationReads(const std::string& path) {
    FcConfig* current = FcConfigReference(nullptr);
    FcStrList* files = FcConfigGetConfigFiles(current);
    bool found = false;
    while (FcChar8* file = FcStrListNext(files)) {
        found = found || path == reinterpret_cast<const char*>(file);
    }
    FcStrListDone(files);
    FcConfigDestroy(current);
    return found;
}

// In a process of its own: fontconfig's current configuration is the process's, loaded once.
TEST(FontConfigPreloadTest, TheConfigurationIsLoadedBeforeTheEngineAsks) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_autofree char* folder = g_dir_make_tmp("font-config-preload-XXXXXX", nullptr);
            std::string path = std::string(folder) + "/fonts.conf";
            g_file_set_contents(path.c_str(), "<fontconfig></fontconfig>\n", -1, nullptr);
            g_setenv("FONTCONFIG_FILE", path.c_str(), TRUE);
            startLoadingFontConfiguration().join();
            // Whoever reads the file from now on finds none: only a configuration loaded
            // before can still name it.
            g_remove(path.c_str());
            g_rmdir(folder);
            std::exit(currentConfigurationReads(path) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace hearthmill::webextension
