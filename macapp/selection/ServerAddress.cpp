// The remote server address setting: remote mode exactly when it gives an address.
#include "app/AppDelegate.h"
#include "selection/AddressEntry.h"

namespace hearthmill {

namespace {
constexpr const char* serverURLKey = "serverURL";
}  // namespace

std::optional<Url> AppDelegate::serverURL() const {
    auto stored = platform.defaults.string(serverURLKey);
    auto url = stored ? Url::parseNormalised(*stored) : std::nullopt;
    // The file is outside input: only a web address with a host can name a server; anything
    // else (a script, a local file, a custom scheme) means local mode and is left as it is.
    if (!url || !isServerAddressForm(*url)) {
        return std::nullopt;
    }
    return url;
}

bool AppDelegate::isServerAddress(const Url& url) const {
    // The whole origin: another port or scheme of the same host is another program.
    auto origin = url.origin();
    return origin && !allowedOrigin.empty() && *origin == allowedOrigin;
}

void AppDelegate::setServerURL(const std::optional<Url>& url) {
    if (url) {
        platform.defaults.setString(serverURLKey, url->absoluteString());
    } else {
        platform.defaults.remove(serverURLKey);
    }
}

}  // namespace hearthmill
