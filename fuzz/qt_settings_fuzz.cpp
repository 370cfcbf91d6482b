// The logger's preferences file is outside input: any text reads without harm, and a file of
// valid UTF-8 gives a value of valid UTF-8 (escapes included).
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "artisan/QtSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    bool validFile = g_utf8_validate(text.data(), gssize(text.size()), nullptr);
    // The key the shell asks for, and one named by the file's first line.
    std::string firstLine = text.substr(0, text.find('\n'));
    for (const std::string& key : {std::string("autosavepath"), firstLine}) {
        auto value = hearthmill::qtSettingsText(text, key);
        if (value && validFile) {
            // An escape may give U+0000 (Qt keeps it too), which GLib's check refuses.
            std::string withoutNul = *value;
            std::erase(withoutNul, '\0');
            FUZZ_CHECK(g_utf8_validate(withoutNul.data(), gssize(withoutNul.size()), nullptr));
        }
    }
    return 0;
}
