// Which navigations stay in the window, and what becomes of new-window requests.
#include "app/AppDelegate.h"

namespace hearthmill {

namespace {

// Only these are handed to the desktop: a page must not make the shell open a local file, a
// program or a custom scheme.
bool desktopMayOpen(const Url& url) {
    return url.scheme() == "http" || url.scheme() == "https" || url.scheme() == "mailto";
}

}  // namespace

platform::NavigationPolicy AppDelegate::decidePolicyForNavigationAction(
    platform::WebView&, const platform::NavigationAction& action) {
    auto text = action.url();
    auto url = text ? Url::parse(*text) : std::nullopt;
    if (url && isServerAddress(*url)) {
        return platform::NavigationPolicy::allow;
    }
    if (url && url->scheme() == "about") {
        return platform::NavigationPolicy::allow;
    }
    if (url && desktopMayOpen(*url)) {
        platform.system.openURL(url->absoluteString());
    }
    return platform::NavigationPolicy::cancel;
}

void AppDelegate::createWebView(platform::WebView& asking,
                                const platform::NavigationAction& action) {
    auto text = action.url();
    auto url = text ? Url::parse(*text) : std::nullopt;
    if (!url) {
        return;
    }
    if (isServerAddress(*url)) {
        asking.load(action);
    } else if (desktopMayOpen(*url)) {
        platform.system.openURL(url->absoluteString());
    }
}

}  // namespace hearthmill
