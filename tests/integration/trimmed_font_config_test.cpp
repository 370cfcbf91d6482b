/*
 * Checks that fontconfig can be given a smaller set of substitute family names without changing
 * which faces it picks. The first tests cover the choice of names to drop and the text of the
 * configuration that drops them. Then the written file and the system's own configuration are
 * loaded side by side and asked the same requests, comparing faces and counting names. The last
 * test follows the environment variable through which web processes find the file, from
 * construction to a rewrite.
 */
#include "platform/gtk/TrimmedFontConfig.h"

#include "integration/EnvironmentChange.h"
#include "platform/gtk/FontAliasTrimming.h"
#include "platform/gtk/ShellOnlyEnvironment.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace hearthmill::test {
namespace {

using gtk::DroppedFamily;
using gtk::SubstitutedFamily;

// Joins name and number of deletions into one string, such as "Cantarell x1", so that a mismatch
// prints readably.
std::vector<std::string> names(const std::vector<DroppedFamily>& dropped) {
    std::vector<std::string> out;
    for (const auto& family : dropped) {
        out.push_back(family.name + " x" + std::to_string(family.times));
    }
    return out;
}

TEST(FontAliasTrimmingTest, OnlyWeakNamesOfNoInstalledFaceAreDropped) {
    // The flag marks a strongly bound name. "TeX Gyre Heros" is strong once and weak once in the
    // second request, and the strong use is enough to keep it. "Arial Unicode MS" occurs twice in
    // the first request and once in the second; the result is 2, the highest count within one
    // request, and not the sum 3.
    std::vector<std::vector<SubstitutedFamily>> requests = {
        {{"system-ui", true},
         {"Cantarell", false},
         {"DejaVu Sans", false},
         {"Bitstream Vera Sans", false},
         {"sans-serif", false},
         {"Arial Unicode MS", false},
         {"Arial Unicode MS", false}},
        {{"Helvetica", true},
         {"TeX Gyre Heros", true},
         {"Arial Unicode MS", false},
         {"TeX Gyre Heros", false},
         {"Noto Sans CJK SC", false}},
    };
    // The set holds names in their comparable form, so "NotoSans CJK sc" here protects "Noto Sans
    // CJK SC" in the requests.
    std::set<std::string> installed = {gtk::comparableFamilyName("DejaVu Sans"),
                                       gtk::comparableFamilyName("NotoSans CJK sc")};
    EXPECT_EQ(
        names(gtk::familiesNeverInstalled(requests, installed)),
        (std::vector<std::string>{"Arial Unicode MS x2", "Bitstream Vera Sans x1", "Cantarell x1"}))
        << "installed (blanks and case aside), generic and strongly bound names stay; a name "
           "twice in one request needs two deletions";
}

TEST(FontAliasTrimmingTest, TheConfigurationEscapesWhatItQuotes) {
    // Both the path and the family name contain characters that XML reserves; left as they are,
    // they would make the file malformed.
    std::string text = gtk::configurationWithout("/etc/fonts/a&b.conf", {{"M<&>\"S", 2}});
    EXPECT_NE(text.find("<include ignore_missing=\"no\">/etc/fonts/a&amp;b.conf</include>"),
              std::string::npos);
    std::string rule = "<string>M&lt;&amp;&gt;&quot;S</string>";
    size_t first = text.find(rule);
    ASSERT_NE(first, std::string::npos) << text;
    // The search goes on one character after the first hit, so it can only find a second rule; the
    // 2 above asks for two.
    EXPECT_NE(text.find(rule, first + 1), std::string::npos) << "one rule per deletion";
}

// Lets a unique_ptr release the configuration on each way out, the early return in loadConfig()
// included.
struct ConfigRelease {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using Config = std::unique_ptr<FcConfig, ConfigRelease>;

Config loadConfig(const char* file) {
    // Starts from an empty configuration of its own, so the two under comparison share nothing
    // with each other or with the process's current one. A null file makes fontconfig load its
    // default configuration.
    Config config(FcConfigCreate());
    if (!FcConfigParseAndLoad(config.get(), reinterpret_cast<const FcChar8*>(file), FcTrue) ||
        !FcConfigBuildFonts(config.get())) {
        return nullptr;
    }
    return config;
}

struct Request {
    const char* family;
    const char* lang;
    int weight;
    FcChar32 character;  // 0: none asked for
};

// What the engine takes from fontconfig for a request: the best face and the fallback order.
std::string answer(FcConfig* config, const Request& request, int* families) {
    // Builds the pattern, applies the configuration's rules and then the defaults, in the order
    // fontconfig requires before matching. The result is one string of file paths, so that two
    // configurations can be compared with a single equality.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(request.lang));
    FcPatternAddInteger(pattern, FC_WEIGHT, request.weight);
    if (request.character) {
        FcCharSet* characters = FcCharSetCreate();
        FcCharSetAddChar(characters, request.character);
        FcPatternAddCharSet(pattern, FC_CHARSET, characters);
        // The pattern keeps its own reference to the set, so this one can be released right away.
        FcCharSetDestroy(characters);
    }
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcValue value;
    // Counts the family names left after substitution by asking for index 0, 1, 2 and so on until
    // there is no match. The values belong to the pattern and are not freed.
    for (*families = 0; FcPatternGet(pattern, FC_FAMILY, *families, &value) == FcResultMatch;) {
        ++*families;
    }
    std::string out;
    FcResult result;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        FcChar8* file = nullptr;
        FcPatternGetString(match, FC_FILE, 0, &file);
        // The path belongs to the matched pattern, so it is copied into the string before the
        // pattern is destroyed.
        out = std::string("match ") + reinterpret_cast<const char*>(file) + "; order";
        FcPatternDestroy(match);
    }
    // FcTrue trims the list: faces that add no characters to the ones before them are left out.
    if (FcFontSet* sorted = FcFontSort(config, pattern, FcTrue, nullptr, &result)) {
        for (int i = 0; i < sorted->nfont; ++i) {
            FcChar8* file = nullptr;
            FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file);
            out += std::string(" ") + reinterpret_cast<const char*>(file);
        }
        FcFontSetDestroy(sorted);
    }
    FcPatternDestroy(pattern);
    return out;
}

TEST(TrimmedFontConfigTest, TheWrittenConfigurationChoosesTheSameFacesFromFewerNames) {
    g_autofree char* folder = g_dir_make_tmp("trimmed-fonts-XXXXXX", nullptr);
    ASSERT_NE(folder, nullptr);
    std::optional<std::string> written = gtk::writeTrimmedFontConfig(folder);
    ASSERT_TRUE(written);
    Config trimmed = loadConfig(written->c_str());
    Config system = loadConfig(nullptr);
    ASSERT_TRUE(trimmed) << "fontconfig refuses " << *written;
    ASSERT_TRUE(system);
    const Request requests[] = {
        {"system-ui", "en", FC_WEIGHT_REGULAR, 0},
        {"Cantarell", "en", FC_WEIGHT_BOLD, 'A'},
        {"sans-serif", "zh-cn", FC_WEIGHT_REGULAR, 0x4e2d},
        {"serif", "ja", FC_WEIGHT_DEMIBOLD, 0x3042},
        {"monospace", "en", FC_WEIGHT_REGULAR, 0x2019},
        {"DejaVu Sans", "ar", FC_WEIGHT_REGULAR, 0x627},
        {"Noto Sans CJK SC", "en", FC_WEIGHT_REGULAR, 0x20ac},
        {"Helvetica", "en", FC_WEIGHT_BOLD, 0},
        {"cursive", "en", FC_WEIGHT_REGULAR, 0x1F600},
    };
    int namesBefore = 0;
    int namesAfter = 0;
    for (const Request& request : requests) {
        int before = 0;
        int after = 0;
        EXPECT_EQ(answer(trimmed.get(), request, &after), answer(system.get(), request, &before))
            << request.family << " for " << request.lang;
        // A single request may contain none of the dropped names, so equality is allowed here; the
        // totals after the loop have to shrink.
        EXPECT_LE(after, before) << request.family;
        namesBefore += before;
        namesAfter += after;
    }
    EXPECT_LT(namesAfter, namesBefore) << "no name was taken out of the requests";
    // The folder can only be removed once it is empty, so the file goes first.
    g_remove(written->c_str());
    g_rmdir(folder);
}

TEST(TrimmedFontConfigTest, WebProcessesReadTheFileUnlessTheUserConfiguresFontconfig) {
    g_autofree char* folder = g_dir_make_tmp("trimmed-fonts-XXXXXX", nullptr);
    ASSERT_NE(folder, nullptr);
    EnvironmentChange change;
    // Either of the two fontconfig variables may carry the user's choice; here it is the path
    // alone, and the file variable has to stay unset.
    change.set("FONTCONFIG_PATH", "/etc/fonts");
    change.set("FONTCONFIG_FILE", std::nullopt);
    {
        gtk::TrimmedFontConfig config(folder);
        EXPECT_EQ(config.useForWebProcesses(), std::nullopt) << "the user's configuration stays";
        EXPECT_EQ(g_getenv("FONTCONFIG_FILE"), nullptr);
    }
    change.set("FONTCONFIG_PATH", std::nullopt);
    change.set("DESKTOP_STARTUP_ID", "launcher-token");
    {
        gtk::TrimmedFontConfig config(folder);
        EXPECT_STREQ(g_getenv("FONTCONFIG_FILE"), "fonts.conf")
            << "until the file is written, what fontconfig reads without the variable";
        EXPECT_STREQ(g_getenv("DESKTOP_STARTUP_ID"), "launcher-token");
        // This call moves the variable from the bare name to the full path, and the file exists
        // once it returns.
        EXPECT_EQ(config.useForWebProcesses(), std::optional<std::string>(folder));
        g_autofree char* file = g_build_filename(folder, "fonts.conf", nullptr);
        EXPECT_STREQ(g_getenv("FONTCONFIG_FILE"), file);
        EXPECT_TRUE(g_file_test(file, G_FILE_TEST_IS_REGULAR));
        g_auto(GStrv) others = gtk::environmentForOtherPrograms();
        EXPECT_EQ(g_environ_getenv(others, "FONTCONFIG_FILE"), nullptr)
            << "a program started for the user reads its own fonts";

        // Fonts changed: the next web process reads the file written again.
        g_remove(file);
        // The variable now names the written file itself, so a rewrite that took its value as the
        // system's configuration would include its own path; the search in the text below rules
        // that out.
        config.rewrite();
        EXPECT_EQ(config.useForWebProcesses(), std::optional<std::string>(folder));
        g_autofree char* text = nullptr;
        ASSERT_TRUE(g_file_get_contents(file, &text, nullptr, nullptr));
        EXPECT_EQ(std::string(text).find(file), std::string::npos)
            << "the file written again includes the system's configuration, not itself";
        EXPECT_STREQ(g_getenv("FONTCONFIG_FILE"), file);
        g_remove(file);
    }
    g_rmdir(folder);
}

}  // namespace
}  // namespace hearthmill::test
