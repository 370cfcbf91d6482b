#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ScriptMessage.h"
#include "platform/WebView.h"

namespace hearthmill::gtk {

// The UI side of the page bridge: loads our web process extension into the context's web
// processes and turns its attributed messages into calls of the script-message delegate. The
// engine's own script-message signal, which a page can reach around the extension without
// saying which frame posted, is never listened to.
class WebKitScriptMessages {
  public:
    WebKitScriptMessages(WebKitWebContext* context, WebKitWebView* view, platform::WebView& owner,
                         std::vector<std::string> channelNames);
    ~WebKitScriptMessages();
    WebKitScriptMessages(const WebKitScriptMessages&) = delete;
    WebKitScriptMessages& operator=(const WebKitScriptMessages&) = delete;

    void setDelegate(platform::ScriptMessageDelegate* delegate) { delegate_ = delegate; }
    // Runs the script in the page world of the frame; a frame that is gone runs nothing.
    void runScript(const std::string& script, std::uint64_t frameId);

    // The bundle's web-extensions folder beside the executable, or the folder named by
    // HEARTHMILL_WEB_EXTENSIONS_DIR (for tests of the backend outside a bundle).
    static std::string extensionDirectory();
    // Lets the sandbox see the extension's folder; only possible before the context starts
    // its first process.
    static void prepareContext(WebKitWebContext* context);

  private:
    static void onInitializeWebExtensions(WebKitWebContext* context, WebKitScriptMessages* self);
    static gboolean onUserMessage(WebKitWebView* view, WebKitUserMessage* message,
                                  WebKitScriptMessages* self);

    WebKitWebContext* context_;
    WebKitWebView* view_;
    platform::WebView& owner_;
    std::vector<std::string> channelNames_;
    std::string directory_;
    platform::ScriptMessageDelegate* delegate_ = nullptr;
};

}  // namespace hearthmill::gtk
