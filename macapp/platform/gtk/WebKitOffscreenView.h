#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "platform/WebView.h"
#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

// A web view in a GtkOffscreenWindow, never shown, laid out at a given size in CSS pixels. It
// shares the web context (and so the cookies) of another view, and with a related view that
// view's web process too, but none of its page scripts, message channels or navigation rule:
// its own delegate decides every navigation. It opens no windows and starts no downloads.
class WebKitOffscreenView final : public platform::WebView {
  public:
    // The window and its view; a print job holds it until it ends, so the view outlives its
    // owner while it prints. Once no owner decides for it, it loads nothing more.
    class Surface {
      public:
        Surface(WebKitWebContext* context, WebKitWebView* related, int width, int height);
        ~Surface();
        Surface(const Surface&) = delete;
        Surface& operator=(const Surface&) = delete;
        Surface(Surface&&) = delete;
        Surface& operator=(Surface&&) = delete;
        WebKitWebView* view() const { return view_.get(); }

      private:
        // The last holder may let go inside one of the view's own signals: the window is
        // destroyed later, but soon, at the priority of the events that could otherwise keep
        // it waiting.
        struct DestroyLater {
            void operator()(GtkWidget* window) const;
        };
        std::unique_ptr<GtkWidget, DestroyLater> window_;
        // The window owns the view as its child; this reference keeps it for printing.
        GObjectPtr<WebKitWebView> view_;
    };

    // related: a view whose web process this one shares, so printing starts no process of
    // its own; null for a process of the context's choosing.
    WebKitOffscreenView(WebKitWebContext* context, double width, double height,
                        WebKitWebView* related = nullptr);
    ~WebKitOffscreenView() override;
    WebKitOffscreenView(const WebKitOffscreenView&) = delete;
    WebKitOffscreenView& operator=(const WebKitOffscreenView&) = delete;
    WebKitOffscreenView(WebKitOffscreenView&&) = delete;
    WebKitOffscreenView& operator=(WebKitOffscreenView&&) = delete;

    WebKitWebView* view() const { return surface_->view(); }
    const std::shared_ptr<Surface>& surface() const { return surface_; }

    void setDelegates(const platform::WebViewDelegates& delegates) override;
    void setAllowsBackForwardNavigationGestures(bool) override {}
    void loadHTMLString(const std::string& html) override;
    void load(const std::string& url, double timeoutSeconds) override;
    void load(const platform::NavigationAction&) override {}
    void reload() override;
    void goBack() override {}
    void goForward() override {}
    double pageZoom() const override { return 1; }
    void setPageZoom(double) override {}
    std::string url() const override;
    void evaluateJavaScript(const std::string&, std::uint64_t) override {}

  private:
    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event,
                              WebKitOffscreenView* self);
    static gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent event, const char* uri,
                                 GError* error, WebKitOffscreenView* self);
    static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, WebKitOffscreenView* self);
    static void onWebProcessTerminated(WebKitWebView* view,
                                       WebKitWebProcessTerminationReason reason,
                                       WebKitOffscreenView* self);

    std::shared_ptr<Surface> surface_;
    platform::WebViewDelegates delegates_;
    bool currentLoadFailed_ = false;
};

}  // namespace hearthmill::gtk
