#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/Alert.h"
#include "platform/Menu.h"
#include "platform/WebView.h"
#include "platform/Window.h"

namespace hearthmill::platform {

class ApplicationDelegate {
  public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching() = 0;
    virtual void applicationDidBecomeActive() = 0;
    virtual bool applicationShouldTerminateAfterLastWindowClosed() = 0;
    virtual void applicationWillTerminate() = 0;
};

struct WindowOptions {
    int contentWidth = 0;
    int contentHeight = 0;
    int minContentWidth = 0;
    int minContentHeight = 0;
    std::string title;
};

// The application object: menus, windows, modal alerts and the orderly end.
class Application {
  public:
    virtual ~Application() = default;
    virtual void setMainMenu(const std::vector<MenuOptions>& menus,
                             InstalledMenuBar& installed) = 0;
    virtual std::unique_ptr<WebView> createWebView(const WebViewConfiguration& configuration) = 0;
    // The web view becomes the window's whole content.
    virtual std::unique_ptr<Window> createWindow(const WindowOptions& spec, WebView& content,
                                                 WindowDelegate& delegate) = 0;
    // Modal for the main window, without a loop of its own: the completion gets the result
    // once, from the main loop (cancelled when the application ends first).
    virtual void beginAlert(const AlertOptions& alert, std::function<void(AlertResult)> done) = 0;
    virtual void activate() = 0;
    // Starts the orderly termination: open dialogs are answered as cancelled first, then
    // applicationWillTerminate runs, and the event loop ends once nothing holds the application.
    // A request while an earlier one is still under way changes nothing.
    virtual void terminate() = 0;
    // Keeps the application running after terminate until the matching release, so work the
    // shell began in applicationWillTerminate (stopping its server) can finish on the loop.
    virtual void hold() = 0;
    virtual void release() = 0;
};

}  // namespace hearthmill::platform
