#include "print/PrintLoader.h"

namespace hearthmill {

namespace {
constexpr double requestTimeoutSeconds = 60;
}  // namespace

PrintLoader::PrintLoader(platform::PrintSystem& printSystem, platform::WebView& sharingWith,
                         const std::string& url, Size size,
                         std::function<void(platform::WebView&)> done)
    : view_(printSystem.createOffscreenWebView(sharingWith, size.width, size.height)),
      done_(std::move(done)) {
    view_->setDelegates({.navigation = this});
    view_->load(url, requestTimeoutSeconds);
}

platform::NavigationPolicy PrintLoader::decidePolicyForNavigationAction(
    platform::WebView&, const platform::NavigationAction&) {
    return platform::NavigationPolicy::allow;
}

void PrintLoader::didFinishNavigation(platform::WebView& webView) {
    // The completion may release this loader; it must be the last thing done here.
    auto done = done_;
    done(webView);
}

void PrintLoader::didFailNavigation(platform::WebView&, const platform::LoadError&) {}

}  // namespace hearthmill
