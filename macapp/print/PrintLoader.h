#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/Url.h"
#include "platform/MainQueue.h"
#include "platform/PrintSystem.h"
#include "platform/WebView.h"

namespace hearthmill {

// Loads a page off screen in a web view of its own, laid out at a given size, and hands the
// view to its completion once the load has finished. The view goes nowhere the server's gate
// does not let it: a navigation or redirect of any of its frames to another address is
// refused, and nothing of it reaches the desktop. Dropping the loader abandons its load.
class PrintLoader : public platform::NavigationDelegate {
  public:
    // A size in CSS pixels, width first.
    struct Size {
        double width = 900;
        double height = 1200;
    };
    // Whether an address is the server's; asked for every navigation of the view.
    using Gate = std::function<bool(const Url&)>;
    // The loaded view, or null when the load failed or did not finish in time.
    using Done = std::function<void(platform::WebView* loaded)>;

    // A load that has not finished after this many seconds is given up.
    static constexpr double timeoutSeconds = 60;

    PrintLoader(platform::PrintSystem& printSystem, platform::MainQueue& mainQueue,
                platform::WebView& sharingWith, const std::string& url, Size size, Gate isServer,
                Done done);
    ~PrintLoader() override;
    PrintLoader(const PrintLoader&) = delete;
    PrintLoader& operator=(const PrintLoader&) = delete;

    platform::WebView& view() const { return *view_; }

    platform::NavigationPolicy decidePolicyForNavigationAction(
        platform::WebView& webView, const platform::NavigationAction& action) override;
    void didFinishNavigation(platform::WebView& webView) override;
    void didFailNavigation(platform::WebView& webView, const platform::LoadError& error) override;
    // The page is gone with its process: nothing is printed, and it is not brought back.
    void webProcessDidTerminate(platform::WebView& webView) override;

  private:
    // Calls the completion once; it may release this loader, so nothing of it is used after.
    void finish(platform::WebView* loaded);

    std::unique_ptr<platform::WebView> view_;
    Gate isServer_;
    Done done_;
    std::shared_ptr<platform::WorkItem> deadline_;
    bool finished_ = false;
};

}  // namespace hearthmill
