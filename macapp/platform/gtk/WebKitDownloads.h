#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <set>

#include "platform/WebView.h"

namespace hearthmill::gtk {

// Response decisions of one web view and the downloads they start. WebKit ends a failed
// download with "finished" too, and a response cut short as well; here each download ends
// exactly once: finished only without a failure and with every declared byte received.
class WebKitDownloads {
  public:
    // The view is what the delegate is told about; the WebKitWebView is the one it shows.
    WebKitDownloads(platform::WebView& view, WebKitWebView* webView, WebKitWebContext* context);
    ~WebKitDownloads();
    WebKitDownloads(const WebKitDownloads&) = delete;
    WebKitDownloads& operator=(const WebKitDownloads&) = delete;

    void setDelegate(platform::DownloadDelegate* delegate) { delegate_ = delegate; }

    struct Download;

  private:
    static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, WebKitDownloads* self);
    static void onDownloadStarted(WebKitWebContext* context, WebKitDownload* download,
                                  WebKitDownloads* self);
    static gboolean onDecideDestination(WebKitDownload* download, const char* suggested,
                                        Download* watched);
    static void onFailed(WebKitDownload* download, GError* error, Download* watched);
    static void onFinished(WebKitDownload* download, Download* watched);
    void end(Download* watched);

    platform::WebView& view_;
    WebKitWebView* webView_;
    WebKitWebContext* context_;
    platform::DownloadDelegate* delegate_ = nullptr;
    // Downloads this view asked for that WebKit has not started yet.
    int decided_ = 0;
    std::set<Download*> downloads_;
};

}  // namespace hearthmill::gtk
