// Picks the support folder's name: the bundle's value if isPlainFolderName accepts it, otherwise
// the default. The log domain has to be defined before glib.h is included.
#define G_LOG_DOMAIN "Hearthmill"

#include "app/SupportFolderName.h"

#include <glib.h>

#include <algorithm>

#include "app/BundleInfo.h"

namespace hearthmill {

namespace {
constexpr std::size_t longestFolderName = 64;
constexpr const char* defaultFolderName = "Emberly";
}  // namespace

bool isPlainFolderName(const std::string& name) {
    // The size counts bytes, so 22 Chinese characters of three bytes each, 66 in all, are refused.
    if (name.empty() || name == "." || name == ".." || name.size() > longestFolderName) {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as control
        // characters.
        auto byte = static_cast<unsigned char>(c);
        return c == '/' || byte < 0x20 || byte == 0x7f;
    });
}

std::string supportFolderNameFrom(const BundleInfo& bundle) {
    auto name = bundle.string("EmberlySupportFolder");
    if (!name) {
        return defaultFolderName;
    }
    if (!isPlainFolderName(*name)) {
        // The name becomes part of paths of the user's folders: it must stay one folder there.
        g_warning("EmberlySupportFolder is not a plain folder name of at most %zu bytes; using %s",
                  longestFolderName, defaultFolderName);
        return defaultFolderName;
    }
    return *name;
}

}  // namespace hearthmill
