#define G_LOG_DOMAIN "Hearthmill"

#include "app/ApplicationId.h"

#include <glib.h>

#include "app/BundleInfo.h"

namespace hearthmill {

namespace {

// Bus names allow 255 characters, but WebKit aborts well before that (its sandbox derives
// names and paths from the id); real ids are far shorter.
constexpr std::size_t longestApplicationId = 128;

bool isPlain(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string applicationIdFor(const BundleInfo& bundle, const std::string& supportFolderName,
                             const ApplicationIdCheck& isValid) {
    if (auto id = bundle.string("ApplicationId")) {
        if (id->size() <= longestApplicationId && isValid(*id)) {
            return *id;
        }
        g_warning(
            "ApplicationId is not a valid application id of at most %zu characters; "
            "using one made from the support folder name",
            longestApplicationId);
    }
    std::string element;
    for (char c : supportFolderName) {
        element += isPlain(c) ? c : '_';
    }
    if (element.empty() || (element.front() >= '0' && element.front() <= '9')) {
        element = "_" + element;
    }
    return "io.hearthmill." + element;
}

}  // namespace hearthmill
