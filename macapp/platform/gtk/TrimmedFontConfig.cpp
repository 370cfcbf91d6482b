#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/TrimmedFontConfig.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>

#include <memory>
#include <set>
#include <vector>

#include "platform/gtk/FontAliasTrimming.h"
#include "platform/gtk/ShellOnlyEnvironment.h"
#include "platform/gtk/StartUpMark.h"

namespace hearthmill::gtk {

namespace {

// Fontconfig reads this name, relative to its own folder, when FONTCONFIG_FILE is not set.
constexpr const char* defaultConfigFile = "fonts.conf";

struct ConfigRelease {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternRelease {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};

bool userConfiguresFontconfig() {
    return g_getenv("FONTCONFIG_FILE") || g_getenv("FONTCONFIG_PATH") ||
           g_getenv("FONTCONFIG_SYSROOT");
}

std::vector<SubstitutedFamily> familiesOfRequest(FcConfig* config, const std::string& family) {
    std::unique_ptr<FcPattern, PatternRelease> pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    std::vector<SubstitutedFamily> families;
    FcValue value;
    FcValueBinding binding;
    for (int i = 0;
         FcPatternGetWithBinding(pattern.get(), FC_FAMILY, i, &value, &binding) == FcResultMatch;
         ++i) {
        if (value.type == FcTypeString) {
            families.push_back(
                {reinterpret_cast<const char*>(value.u.s), binding == FcValueBindingStrong});
        }
    }
    return families;
}

}  // namespace

std::optional<std::string> writeTrimmedFontConfig(const std::string& folder) {
    // The configuration fontconfig reads without FONTCONFIG_FILE, named here: once the web
    // processes read the written file, the variable names that file.
    std::unique_ptr<FcConfig, ConfigRelease> config(FcConfigCreate());
    std::unique_ptr<FcChar8, decltype(&FcStrFree)> included(
        FcConfigGetFilename(config.get(), reinterpret_cast<const FcChar8*>(defaultConfigFile)),
        FcStrFree);
    if (!included || !FcConfigParseAndLoad(config.get(), included.get(), FcTrue) ||
        !FcConfigBuildFonts(config.get())) {
        return std::nullopt;
    }
    // Every name of every installed face.
    std::set<std::string> installed;
    for (FcSetName which : {FcSetSystem, FcSetApplication}) {
        FcFontSet* fonts = FcConfigGetFonts(config.get(), which);
        for (int f = 0; fonts && f < fonts->nfont; ++f) {
            FcChar8* name = nullptr;
            for (int i = 0;
                 FcPatternGetString(fonts->fonts[f], FC_FAMILY, i, &name) == FcResultMatch; ++i) {
                installed.insert(comparableFamilyName(reinterpret_cast<const char*>(name)));
            }
        }
    }
    if (installed.empty()) {
        return std::nullopt;
    }
    // What the generic families expand to: every request that names no generic family gets
    // sans-serif's fallbacks appended. A name bound strongly by a request not seen here may
    // still be deleted; as no installed face carries it, that changes no match.
    std::vector<std::vector<SubstitutedFamily>> requests;
    for (const auto& family : genericFamilies()) {
        requests.push_back(familiesOfRequest(config.get(), family));
    }
    requests.push_back(familiesOfRequest(config.get(), "Cantarell"));  // what GTK names by default
    std::string text = configurationWithout(reinterpret_cast<const char*>(included.get()),
                                            familiesNeverInstalled(requests, installed));
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        return std::nullopt;
    }
    g_autofree char* path = g_build_filename(folder.c_str(), "fonts.conf", nullptr);
    g_autoptr(GError) error = nullptr;
    if (!g_file_set_contents_full(path, text.c_str(), gssize(text.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
        g_debug("no font configuration for the web process: %s", error->message);
        return std::nullopt;
    }
    return std::string(path);
}

TrimmedFontConfig::TrimmedFontConfig(std::string folder) : folder_(std::move(folder)) {
    if (userConfiguresFontconfig()) {
        return;
    }
    setForTheShellAloneUnlessGiven("FONTCONFIG_FILE", defaultConfigFile);
    // GDK takes the launcher's startup token out of the environment while the thread reads it
    // (fontconfig reads HOME and the XDG folders). At the end of the environment, its removal
    // shifts no other variable under a reader.
    for (const char* token : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"}) {
        if (const char* value = g_getenv(token)) {
            std::string kept = value;
            g_unsetenv(token);
            g_setenv(token, kept.c_str(), TRUE);
        }
    }
    startWriting();
}

void TrimmedFontConfig::startWriting() {
    writer_ = std::thread([this] {
        std::optional<std::string> written = writeTrimmedFontConfig(folder_);
        markStartUp("font configuration written");
        // Read only after the thread is joined.
        written_ = std::move(written);
    });
}

void TrimmedFontConfig::rewrite() {
    // Only a configuration the web processes read is worth writing again.
    if (!used_) {
        return;
    }
    if (writer_.joinable()) {
        writer_.join();
    }
    startWriting();
}

TrimmedFontConfig::~TrimmedFontConfig() {
    if (writer_.joinable()) {
        writer_.join();
    }
}

std::optional<std::string> TrimmedFontConfig::useForWebProcesses() {
    if (writer_.joinable()) {
        writer_.join();
    }
    if (!written_) {
        return std::nullopt;
    }
    if (!used_) {
        used_ = true;
        // The variable exists since the constructor: replacing its value stores one pointer in
        // the environment, safe beside threads that read it.
        g_setenv("FONTCONFIG_FILE", written_->c_str(), TRUE);
    }
    return folder_;
}

}  // namespace hearthmill::gtk
