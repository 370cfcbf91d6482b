// The remote server address setting: remote mode exactly when it gives an address; and the
// servers used before it.
#include "app/AppDelegate.h"
#include "selection/AddressEntry.h"
#include "selection/RecentServers.h"

namespace hearthmill {

namespace {
constexpr const char* serverURLKey = "serverURL";
constexpr const char* recentServersKey = "recentServers";
}  // namespace

std::optional<Url> addressFromSetting(const std::string& stored) {
    auto url = Url::parseNormalised(stored);
    if (!url || !isServerAddressForm(*url)) {
        return std::nullopt;
    }
    return url;
}

std::optional<Url> AppDelegate::serverURL() const {
    // Anything but a server address means local mode, and the stored text is left as it is.
    auto stored = platform.defaults.string(serverURLKey);
    return stored ? addressFromSetting(*stored) : std::nullopt;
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

std::vector<std::string> AppDelegate::recentServers() const {
    return RecentServers(platform.defaults.stringArray(recentServersKey)).addresses();
}

void AppDelegate::rememberRecentServer(const Url& url) {
    RecentServers recent(platform.defaults.stringArray(recentServersKey));
    recent.connected(url.absoluteString());
    platform.defaults.setStringArray(recentServersKey, recent.addresses());
}

void AppDelegate::forgetRecentServer(const std::string& address) {
    RecentServers recent(platform.defaults.stringArray(recentServersKey));
    recent.remove(address);
    platform.defaults.setStringArray(recentServersKey, recent.addresses());
}

}  // namespace hearthmill
