#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/WebView.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/WebKitCookieJar.h"
#include "platform/gtk/WebKitDownloads.h"
#include "platform/gtk/WebKitScriptMessages.h"
#include "platform/gtk/WebKitUserInput.h"

namespace hearthmill::gtk {

// The WebKitGTK web view, its web context (site data, sandbox) and its page scripts; turns
// WebKit's signals into calls of the shell's delegates with plain values.
class WebKitWebViewHost : public platform::WebView {
  public:
    // The web process's sandbox also shows the shared folder (read only), when one is named.
    WebKitWebViewHost(const platform::WebViewConfiguration& configuration,
                      const std::string& dataFolder, const std::string& cacheFolder,
                      const std::string& sharedFolder = "");
    ~WebKitWebViewHost() override;
    WebKitWebViewHost(const WebKitWebViewHost&) = delete;
    WebKitWebViewHost& operator=(const WebKitWebViewHost&) = delete;
    WebKitWebViewHost(WebKitWebViewHost&&) = delete;
    WebKitWebViewHost& operator=(WebKitWebViewHost&&) = delete;

    GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }

    void setDelegates(const platform::WebViewDelegates& delegates) override;
    void setAllowsBackForwardNavigationGestures(bool allowed) override;
    void loadHTMLString(const std::string& html) override;
    void load(const std::string& url, double timeoutSeconds) override;
    void load(const platform::NavigationAction& action) override;
    void reload() override;
    void goBack() override;
    void goForward() override;
    double pageZoom() const override;
    void setPageZoom(double zoom) override;
    std::string url() const override;
    void evaluateJavaScript(const std::string& script, std::uint64_t frameId) override;
    platform::CookieStore* cookieStore() override { return &cookies_; }
    std::unique_ptr<platform::StandInView> makeStandIn(platform::StandInDecider decide) override;

  private:
    static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, WebKitWebViewHost* self);
    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, WebKitWebViewHost* self);
    static gboolean onLoadDeadline(gpointer self);
    void startLoad(const std::string& url, double timeoutSeconds);
    static gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent event, const char* uri,
                                 GError* error, WebKitWebViewHost* self);
    static GtkWidget* onCreate(WebKitWebView* view, WebKitNavigationAction* action,
                               WebKitWebViewHost* self);
    static gboolean onScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog,
                                   WebKitWebViewHost* self);
    static gboolean onFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request,
                                  WebKitWebViewHost* self);
    static gboolean onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request,
                                        WebKitWebViewHost* self);
    static void onWebProcessTerminated(WebKitWebView* view,
                                       WebKitWebProcessTerminationReason reason,
                                       WebKitWebViewHost* self);

    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<WebKitWebView> view_;
    std::unique_ptr<WebKitScriptMessages> scriptMessages_;
    std::unique_ptr<WebKitUserInput> userInput_;
    platform::WebViewDelegates delegates_;
    // Generated markup has no address to reload from after a crash of the web process.
    std::string lastHTML_;
    bool currentLoadFailed_ = false;
    // The address the shell last asked to load, until its load starts; the address the
    // current load started for.
    std::string requestedAddress_;
    std::string startedURI_;
    // A server's address waits for an empty page to replace the old server's page first, so
    // nothing of a server no longer shown can be clicked meanwhile.
    std::optional<std::pair<std::string, double>> pendingLoad_;
    // WebKit has no time-out of its own for a load: a server that accepts but never answers
    // would leave the old page up for minutes.
    SourceId loadDeadline_;
    bool loadTimedOut_ = false;
    double loadTimeoutOverride_ = 0;
    WebKitCookieJar cookies_{context_.get()};
    // Made once the view exists.
    std::unique_ptr<WebKitDownloads> downloads_;
};

}  // namespace hearthmill::gtk
