// WebKit's helpers search Flite's voice library first: preloaded by its path as loaded, never
// over the user's own preloads, and never for the programs started for the user.
#include "platform/gtk/SymbolLookupOrder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "integration/EnvironmentChange.h"
#include "platform/gtk/ShellOnlyEnvironment.h"

namespace hearthmill::test {
namespace {

TEST(SymbolLookupOrderTest, TheVoiceLibraryIsPreloadedByItsPathAsLoaded) {
    const std::vector<std::string> loaded = {
        "/usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0",
        "/usr/lib/x86_64-linux-gnu/libflite.so.1",
        "/usr/lib/x86_64-linux-gnu/libflite_cmu_time_awb.so.1"};
    struct Case {
        std::vector<std::string> loaded;
        const char* userPreload;
        std::optional<std::string> preloaded;
    };
    const Case cases[] = {
        {loaded, nullptr, "/usr/lib/x86_64-linux-gnu/libflite_cmu_time_awb.so.1"},
        {loaded, "", "/usr/lib/x86_64-linux-gnu/libflite_cmu_time_awb.so.1"},
        {loaded, "/opt/lib/libtrace.so", std::nullopt},
        {{"/usr/lib/x86_64-linux-gnu/libflite.so.1"}, nullptr, std::nullopt},
        // A name without a folder would be looked up again in every process started.
        {{"libflite_cmu_time_awb.so.1"}, nullptr, std::nullopt},
        {{"/opt/voices/libflite_cmu_time_awb.so.2"},
         nullptr,
         "/opt/voices/libflite_cmu_time_awb.so.2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gtk::voiceLibraryToPreload(c.loaded, c.userPreload), c.preloaded)
            << (c.loaded.empty() ? "" : c.loaded.back()) << " with "
            << (c.userPreload ? c.userPreload : "no preload");
    }
}

TEST(SymbolLookupOrderTest, WebKitsHelpersGetTheLoadedLibraryAndProgramsForTheUserDoNot) {
    EnvironmentChange change;
    change.set("LD_PRELOAD", std::nullopt);
    gtk::searchVoiceLibraryFirstInWebKitHelpers();
    // This program links WebKit, and with it the voice library.
    const char* preloaded = g_getenv("LD_PRELOAD");
    ASSERT_NE(preloaded, nullptr);
    EXPECT_TRUE(std::filesystem::exists(preloaded)) << preloaded;
    EXPECT_TRUE(std::filesystem::path(preloaded).filename().string().starts_with(
        "libflite_cmu_time_awb.so"))
        << preloaded;
    g_auto(GStrv) environment = gtk::environmentForOtherPrograms();
    EXPECT_EQ(g_environ_getenv(environment, "LD_PRELOAD"), nullptr);
}

}  // namespace
}  // namespace hearthmill::test
