// The remote server address setting: remote mode exactly when it gives an address.
#include "app/AppDelegate.h"

namespace hearthmill {

namespace {
constexpr const char* serverURLKey = "serverURL";
}  // namespace

std::optional<Url> AppDelegate::serverURL() const {
    auto stored = platform.defaults.string(serverURLKey);
    return stored ? Url::parseNormalised(*stored) : std::nullopt;
}

bool AppDelegate::isServerAddress(const Url& url) const {
    return url.host() == allowedHost;
}

void AppDelegate::setServerURL(const std::optional<Url>& url) {
    if (url) {
        platform.defaults.setString(serverURLKey, url->absoluteString());
    } else {
        platform.defaults.remove(serverURLKey);
    }
}

}  // namespace hearthmill
