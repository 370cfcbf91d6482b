#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string>

#include "platform/WebView.h"

namespace hearthmill::gtk {

// Response decisions of one web view and every download of its web context. WebKit starts
// downloads of every view of a context (the off-screen print view too), of links with a
// download attribute among them, and writes those nobody answers to its own folder: here each
// one is cancelled before it writes anything, unless a response decision of this view asked
// for it. WebKit ends a failed download with "finished" too, and a response cut short as well;
// here each download ends exactly once: finished only without a failure and with every
// declared byte received. One per web context.
class WebKitDownloads {
  public:
    // The view is what the delegate is told about; the WebKitWebView is the one it shows.
    WebKitDownloads(platform::WebView& view, WebKitWebView* webView, WebKitWebContext* context);
    ~WebKitDownloads();
    WebKitDownloads(const WebKitDownloads&) = delete;
    WebKitDownloads& operator=(const WebKitDownloads&) = delete;
    WebKitDownloads(WebKitDownloads&&) = delete;
    WebKitDownloads& operator=(WebKitDownloads&&) = delete;

    void setDelegate(platform::DownloadDelegate* delegate) { delegate_ = delegate; }

    struct Download;

  private:
    // A response this view turned into a download that WebKit has not started yet.
    struct Decided {
        std::string uri;
        std::uint64_t response;
    };

    static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, WebKitDownloads* self);
    static void onDownloadStarted(WebKitWebContext* context, WebKitDownload* download,
                                  WebKitDownloads* self);
    static gboolean onDecideDestination(WebKitDownload* download, const char* suggested,
                                        Download* watched);
    static void onReceivedData(WebKitDownload* download, guint64 length, Download* watched);
    static void onFailed(WebKitDownload* download, GError* error, Download* watched);
    static void onFinished(WebKitDownload* download, Download* watched);
    // The response decision that asked for this download, taken off the list; 0 for none.
    std::uint64_t claim(WebKitDownload* download);
    // Cancels a download for its size, once.
    void stopAsTooLarge(Download* watched);
    // Lets go of a download that has ended; its handlers go with it.
    void end(Download* watched);

    platform::WebView& view_;
    WebKitWebView* webView_;
    WebKitWebContext* context_;
    platform::DownloadDelegate* delegate_ = nullptr;
    std::uint64_t lastResponse_ = 0;
    std::deque<Decided> decided_;
    // The downloads this view asked for that have not ended; cancelled if this ends first.
    std::list<std::unique_ptr<Download>> downloads_;
};

}  // namespace hearthmill::gtk
