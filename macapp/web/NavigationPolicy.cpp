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

void AppDelegate::handOver(const Url& url, const platform::NavigationAction& action) {
    // Only the user starts a program on the desktop, once for each click or key press: a page
    // that navigates by script, a frame of another site or a flood of window.open calls in one
    // click hands over nothing more.
    if (desktopMayOpen(url) && handOverGate.admit(action.userGesture())) {
        platform.system.openURL(url.absoluteString());
    }
}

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
    if (url) {
        handOver(*url, action);
    }
    return platform::NavigationPolicy::cancel;
}

platform::StandInView* AppDelegate::createWebView(platform::WebView& asking,
                                                  const platform::NavigationAction& action) {
    auto text = action.url();
    // Many web applications open a window first and give it its address afterwards.
    if (!text || *text == "about:blank") {
        return openStandIn(asking, action);
    }
    auto url = Url::parse(*text);
    if (!url) {
        return nullptr;
    }
    if (isServerAddress(*url)) {
        asking.load(action);
    } else {
        handOver(*url, action);
    }
    return nullptr;
}

}  // namespace hearthmill
