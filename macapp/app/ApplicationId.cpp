#include "app/ApplicationId.h"

#include "app/BundleInfo.h"

namespace hearthmill {

namespace {

bool isPlain(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The D-Bus rules for a well-known name that GApplication applies to its id.
bool isValidApplicationId(const std::string& id) {
    if (id.empty() || id.size() > 255) {
        return false;
    }
    int elements = 0;
    std::size_t start = 0;
    while (start <= id.size()) {
        auto end = id.find('.', start);
        std::string element = id.substr(start, end == std::string::npos ? end : end - start);
        if (element.empty() || (element.front() >= '0' && element.front() <= '9')) {
            return false;
        }
        for (char c : element) {
            if (!isPlain(c) && c != '-') {
                return false;
            }
        }
        ++elements;
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return elements >= 2;
}

}  // namespace

std::string applicationIdFor(const BundleInfo& bundle, const std::string& supportFolderName) {
    if (auto id = bundle.string("ApplicationId"); id && isValidApplicationId(*id)) {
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
