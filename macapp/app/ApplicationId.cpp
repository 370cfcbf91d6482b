#include "app/ApplicationId.h"

#include "app/BundleInfo.h"

namespace hearthmill {

namespace {

bool isPlain(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string applicationIdFor(const BundleInfo& bundle, const std::string& supportFolderName,
                             const ApplicationIdCheck& isValid) {
    if (auto id = bundle.string("ApplicationId"); id && isValid(*id)) {
        return *id;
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
