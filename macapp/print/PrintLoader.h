#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/PrintSystem.h"
#include "platform/WebView.h"

namespace hearthmill {

// Loads a page off screen in a web view of its own, laid out at a given size, and hands the
// view to its completion each time a load has finished. A failed load calls nothing. Dropping
// the loader abandons its load.
class PrintLoader : public platform::NavigationDelegate {
  public:
    // A size in CSS pixels, width first.
    struct Size {
        double width = 900;
        double height = 1200;
    };

    PrintLoader(platform::PrintSystem& printSystem, platform::WebView& sharingWith,
                const std::string& url, Size size, std::function<void(platform::WebView&)> done);
    PrintLoader(const PrintLoader&) = delete;
    PrintLoader& operator=(const PrintLoader&) = delete;

    platform::WebView& view() const { return *view_; }

    platform::NavigationPolicy decidePolicyForNavigationAction(
        platform::WebView& webView, const platform::NavigationAction& action) override;
    void didFinishNavigation(platform::WebView& webView) override;
    void didFailNavigation(platform::WebView& webView, const platform::LoadError& error) override;

  private:
    std::unique_ptr<platform::WebView> view_;
    std::function<void(platform::WebView&)> done_;
};

}  // namespace hearthmill
