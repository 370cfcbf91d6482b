#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/WebKitDownloads.h"

#include <glib/gstdio.h>

#include <optional>
#include <string>

namespace hearthmill::gtk {

struct WebKitDownloads::Download {
    WebKitDownloads* owner;
    WebKitDownload* download;
    bool failed = false;
};

WebKitDownloads::WebKitDownloads(platform::WebView& view, WebKitWebView* webView,
                                 WebKitWebContext* context)
    : view_(view), webView_(webView), context_(context) {
    g_signal_connect(webView_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(context_, "download-started", G_CALLBACK(onDownloadStarted), this);
}

WebKitDownloads::~WebKitDownloads() {
    g_signal_handlers_disconnect_by_data(webView_, this);
    g_signal_handlers_disconnect_by_data(context_, this);
    for (Download* watched : downloads_) {
        g_signal_handlers_disconnect_by_data(watched->download, watched);
        webkit_download_cancel(watched->download);
        g_object_unref(watched->download);
        delete watched;
    }
}

gboolean WebKitDownloads::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, WebKitDownloads* self) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE || !self->delegate_) {
        return FALSE;
    }
    WebKitURIResponse* response =
        webkit_response_policy_decision_get_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    const char* mime = response ? webkit_uri_response_get_mime_type(response) : nullptr;
    std::optional<std::string> mimeType;
    if (mime && *mime) {
        mimeType = mime;
    }
    if (self->delegate_->decidePolicyForNavigationResponse(self->view_, mimeType) ==
        platform::ResponsePolicy::download) {
        ++self->decided_;
        webkit_policy_decision_download(decision);
    } else {
        // Shown, never saved somewhere on the side, whatever the type.
        webkit_policy_decision_use(decision);
    }
    return TRUE;
}

void WebKitDownloads::onDownloadStarted(WebKitWebContext*, WebKitDownload* download,
                                        WebKitDownloads* self) {
    if (webkit_download_get_web_view(download) != self->webView_) {
        return;
    }
    if (self->decided_ == 0 || !self->delegate_) {
        // Only the responses this view turned into downloads are fetched.
        webkit_download_cancel(download);
        return;
    }
    --self->decided_;
    auto* watched = new Download{self, WEBKIT_DOWNLOAD(g_object_ref(download))};
    self->downloads_.insert(watched);
    webkit_download_set_allow_overwrite(download, TRUE);
    g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), watched);
    g_signal_connect(download, "failed", G_CALLBACK(onFailed), watched);
    g_signal_connect(download, "finished", G_CALLBACK(onFinished), watched);
}

gboolean WebKitDownloads::onDecideDestination(WebKitDownload* download, const char* suggested,
                                              Download* watched) {
    WebKitDownloads* self = watched->owner;
    std::string destination = self->delegate_ ? self->delegate_->decideDestination(
                                                    self->view_, suggested ? suggested : "")
                                              : std::string();
    if (destination.empty()) {
        webkit_download_cancel(download);
        return TRUE;
    }
    webkit_download_set_destination(download, destination.c_str());
    return TRUE;
}

void WebKitDownloads::onFailed(WebKitDownload*, GError* error, Download* watched) {
    if (watched->failed) {
        return;
    }
    watched->failed = true;
    WebKitDownloads* self = watched->owner;
    g_debug("download failed: %s", error->message);
    if (self->delegate_) {
        self->delegate_->downloadDidFail(self->view_, {.description = error->message});
    }
}

void WebKitDownloads::onFinished(WebKitDownload* download, Download* watched) {
    WebKitDownloads* self = watched->owner;
    bool failed = watched->failed;
    WebKitURIResponse* response = webkit_download_get_response(download);
    guint64 declared = response ? webkit_uri_response_get_content_length(response) : 0;
    guint64 received = webkit_download_get_received_data_length(download);
    std::optional<std::string> path;
    if (const char* destination = webkit_download_get_destination(download)) {
        if (g_file_test(destination, G_FILE_TEST_IS_REGULAR)) {
            path = destination;
        }
    }
    self->end(watched);
    if (failed || !self->delegate_) {
        return;
    }
    if (declared > 0 && received != declared) {
        g_debug("download ended after %" G_GUINT64_FORMAT " of %" G_GUINT64_FORMAT " bytes",
                received, declared);
        self->delegate_->downloadDidFail(self->view_, {.incomplete = true});
        return;
    }
    if (received == 0) {
        // An empty file is no profile; the logger would only be handed a failure of its own.
        self->delegate_->downloadDidFail(self->view_, {.empty = true});
        return;
    }
    self->delegate_->downloadDidFinish(self->view_, path);
}

void WebKitDownloads::end(Download* watched) {
    downloads_.erase(watched);
    g_signal_handlers_disconnect_by_data(watched->download, watched);
    g_object_unref(watched->download);
    delete watched;
}

}  // namespace hearthmill::gtk
