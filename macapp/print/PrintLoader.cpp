#include "print/PrintLoader.h"

namespace hearthmill {

PrintLoader::PrintLoader(platform::PrintSystem& printSystem, platform::MainQueue& mainQueue,
                         platform::WebView& sharingWith, const std::string& url, Size size,
                         Gate isServer, Done done)
    : view_(printSystem.createOffscreenWebView(sharingWith, size.width, size.height)),
      isServer_(std::move(isServer)),
      done_(std::move(done)) {
    view_->setDelegates({.navigation = this});
    view_->load(url, timeoutSeconds);
    // The view's own time-out is not relied on: a page that keeps loading (or keeps being
    // refused) must not hold the one loader the shell keeps.
    deadline_ = mainQueue.asyncAfter(timeoutSeconds, [this] { finish(nullptr); });
}

PrintLoader::~PrintLoader() {
    deadline_->cancel();
    view_->setDelegates({});
}

platform::NavigationPolicy PrintLoader::decidePolicyForNavigationAction(
    platform::WebView&, const platform::NavigationAction& action) {
    auto text = action.url();
    auto url = text ? Url::parse(*text) : std::nullopt;
    // about:blank and srcdoc documents load nothing from anywhere. Everything else that is
    // not the server's is refused outright, never handed to the desktop.
    if (url && (url->scheme() == "about" || isServer_(*url))) {
        return platform::NavigationPolicy::allow;
    }
    return platform::NavigationPolicy::cancel;
}

void PrintLoader::didFinishNavigation(platform::WebView& webView) {
    finish(&webView);
}

void PrintLoader::didFailNavigation(platform::WebView&, const platform::LoadError& error) {
    // A load cancelled by a newer one of the page's own (a script or a meta refresh) is
    // followed by that one; any other failure ends the loader.
    if (error.kind != platform::LoadErrorKind::cancelled) {
        finish(nullptr);
    }
}

void PrintLoader::webProcessDidTerminate(platform::WebView&) {
    finish(nullptr);
}

void PrintLoader::finish(platform::WebView* loaded) {
    if (std::exchange(finished_, true)) {
        return;
    }
    deadline_->cancel();
    auto done = std::move(done_);
    done(loaded);
}

}  // namespace hearthmill
