// Lets the delegate decide which responses of one web view are shown and which are downloaded, and
// follows those downloads to their end. A response chosen for download is noted with its address
// and a number; when the context announces a download, claim() looks up that note and a Download
// starts watching its signals. The size is checked when the destination is asked for and again as
// data arrives. The finished signal removes the watcher and then reports success, or an end that
// was too large, incomplete or empty; other errors are reported as soon as they happen.
#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/WebKitDownloads.h"

#include <glib/gstdio.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

namespace {

// Used both to note a response and to claim its download, so the two sides compare the same kind
// of text. A missing request or address gives an empty string.
std::string requestAddress(WebKitURIRequest* request) {
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

// A download nobody asked for gets no destination at all: WebKit's own handler would pick its
// default folder and overwrite what is there.
gboolean refuseDestination(WebKitDownload* download, const char*, gpointer) {
    webkit_download_cancel(download);
    return TRUE;
}

// Content-Disposition: attachment, as the header's own parser reads it.
bool asksToBeSaved(WebKitURIResponse* response) {
    SoupMessageHeaders* headers =
        response ? webkit_uri_response_get_http_headers(response) : nullptr;
    g_autofree char* disposition = nullptr;
    g_autoptr(GHashTable) parameters = nullptr;
    // Letter case is ignored, so "Attachment" counts too; "inline" or a missing header does not.
    return headers &&
           soup_message_headers_get_content_disposition(headers, &disposition, &parameters) &&
           g_ascii_strcasecmp(disposition, "attachment") == 0;
}

}  // namespace

// One download this view asked for, watched until it ends; its handlers end with it.
struct WebKitDownloads::Download {
    // The signals carry this object's address as their user data, so it must not move: copying and
    // moving are deleted, and the owner keeps it behind a unique_ptr.
    Download(WebKitDownloads* owner, WebKitDownload* download, std::uint64_t response)
        : owner(owner), download(WEBKIT_DOWNLOAD(g_object_ref(download))), response(response) {
        g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), this);
        g_signal_connect(download, "received-data", G_CALLBACK(onReceivedData), this);
        g_signal_connect(download, "failed", G_CALLBACK(onFailed), this);
        g_signal_connect(download, "finished", G_CALLBACK(onFinished), this);
    }
    // Runs before the members are released, so the reference still holds the download, and no
    // later signal reaches a deleted watcher.
    ~Download() { g_signal_handlers_disconnect_by_data(download.get(), this); }
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;
    Download(Download&&) = delete;
    Download& operator=(Download&&) = delete;

    WebKitDownloads* owner;
    GObjectPtr<WebKitDownload> download;
    // The number the delegate saw in decidePolicyForNavigationResponse; each later call about this
    // download repeats it.
    std::uint64_t response;
    // Stays empty when the response names no length, so that the delegate can tell unknown from
    // zero.
    std::optional<std::uint64_t> declared;
    // onFailed has dealt with the error already, so onFinished does not report it again.
    bool failed = false;
    // Stopped by the size check: onFailed passes over it and onFinished makes the one report.
    bool tooLarge = false;
    // The delegate answered no destination: the download ends untold.
    bool refused = false;
    // Expires with the download, for an answer that comes later.
    std::shared_ptr<Download*> alive = std::make_shared<Download*>(this);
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
    // Their handlers go first: a cancelled download reports its end at once.
    for (auto& watched : downloads_) {
        // The watcher's own reference goes with reset(); this one keeps the download alive for the
        // cancel after it.
        GObjectPtr<WebKitDownload> download(WEBKIT_DOWNLOAD(g_object_ref(watched->download.get())));
        watched.reset();
        webkit_download_cancel(download.get());
    }
}

gboolean WebKitDownloads::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, WebKitDownloads* self) {
    // FALSE leaves the decision to WebKit's default handling. That covers navigations and new
    // windows, and everything while there is no delegate.
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE || !self->delegate_) {
        return FALSE;
    }
    auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(responseDecision);
    const char* mime = response ? webkit_uri_response_get_mime_type(response) : nullptr;
    platform::NavigationResponse seen{
        .mainFrame =
            webkit_response_policy_decision_is_main_frame_main_resource(responseDecision) == TRUE,
        .id = ++self->lastResponse_,
        .attachment = asksToBeSaved(response),
        .showable =
            webkit_response_policy_decision_is_mime_type_supported(responseDecision) == TRUE};
    if (mime && *mime) {
        seen.mimeType = mime;
    }
    if (self->delegate_->decidePolicyForNavigationResponse(self->view_, seen) ==
        platform::ResponsePolicy::download) {
        // Noted before the decision is carried out, so that claim() finds the entry when
        // download-started arrives.
        self->decided_.push_back(
            {requestAddress(webkit_response_policy_decision_get_request(responseDecision)),
             seen.id});
        webkit_policy_decision_download(decision);
    } else {
        // Shown, never saved somewhere on the side, whatever the type.
        webkit_policy_decision_use(decision);
    }
    return TRUE;
}

// Returns the number of the response this download came from, or 0 when it belongs to another view
// or matches no note.
std::uint64_t WebKitDownloads::claim(WebKitDownload* download) {
    if (webkit_download_get_web_view(download) != webView_) {
        return 0;
    }
    std::string address = requestAddress(webkit_download_get_request(download));
    // Takes the oldest note for the address and uses it up, so that two downloads of one address
    // get different numbers. With notes (A, 3), (B, 4), (A, 5), the first download of A gets 3 and
    // the next one 5.
    auto found = std::find_if(decided_.begin(), decided_.end(),
                              [&](const Decided& decided) { return decided.uri == address; });
    if (found == decided_.end()) {
        return 0;
    }
    std::uint64_t response = found->response;
    decided_.erase(found);
    return response;
}

void WebKitDownloads::onDownloadStarted(WebKitWebContext*, WebKitDownload* download,
                                        WebKitDownloads* self) {
    std::uint64_t response = self->claim(download);
    if (response == 0 || !self->delegate_) {
        // A link with a download attribute, a page loaded off screen, anything but a response
        // this view's delegate decided on.
        g_debug("download refused: %s",
                requestAddress(webkit_download_get_request(download)).c_str());
        // Connected before the cancel, in case the destination is still asked for.
        g_signal_connect(download, "decide-destination", G_CALLBACK(refuseDestination), nullptr);
        webkit_download_cancel(download);
        return;
    }
    // Without this WebKit fails the download when a file already exists at the destination the
    // delegate names.
    webkit_download_set_allow_overwrite(download, TRUE);
    self->downloads_.push_back(std::make_unique<Download>(self, download, response));
}

gboolean WebKitDownloads::onDecideDestination(WebKitDownload* download, const char* suggested,
                                              Download* watched) {
    WebKitDownloads* self = watched->owner;
    WebKitURIResponse* response = webkit_download_get_response(download);
    // WebKit gives 0 for a missing or unusable length, which leaves declared empty.
    if (guint64 length = response ? webkit_uri_response_get_content_length(response) : 0) {
        watched->declared = length;
    }
    if (!self->delegate_) {
        webkit_download_cancel(download);
        return TRUE;
    }
    // Asked with 0 bytes received: a declared length alone can stop the download before anything
    // is written.
    if (!self->delegate_->downloadMayContinue(self->view_, watched->response, 0,
                                              watched->declared)) {
        self->stopAsTooLarge(watched);
        return TRUE;
    }
    // The engine waits for the destination, however late it comes (since WebKitGTK 2.40).
    std::weak_ptr<Download*> alive = watched->alive;
    self->delegate_->decideDestination(self->view_, watched->response, suggested ? suggested : "",
                                       [alive](const std::optional<std::string>& destination) {
                                           // The lock holds only the shared cell, not the
                                           // Download; it succeeds as long as the watcher exists.
                                           auto live = alive.lock();
                                           if (!live) {
                                               return;
                                           }
                                           Download* watched = *live;
                                           if (!destination || destination->empty()) {
                                               // Set before the cancel, whose failed signal must
                                               // already find it. The watcher may be deleted by the
                                               // time the cancel returns, so nothing touches it
                                               // afterwards.
                                               watched->refused = true;
                                               webkit_download_cancel(watched->download.get());
                                               return;
                                           }
                                           webkit_download_set_destination(watched->download.get(),
                                                                           destination->c_str());
                                       });
    return TRUE;
}

// Checks the running total, not the size of the chunk the signal brings, because the declared
// length may be missing or wrong.
void WebKitDownloads::onReceivedData(WebKitDownload* download, guint64, Download* watched) {
    WebKitDownloads* self = watched->owner;
    if (!watched->tooLarge && self->delegate_ &&
        !self->delegate_->downloadMayContinue(self->view_, watched->response,
                                              webkit_download_get_received_data_length(download),
                                              watched->declared)) {
        self->stopAsTooLarge(watched);
    }
}

void WebKitDownloads::stopAsTooLarge(Download* watched) {
    // The flag is raised before the cancel, so that onFailed sees it, and a second call does
    // nothing. As the cancel can end the download, callers must not use the watcher afterwards.
    if (std::exchange(watched->tooLarge, true)) {
        return;
    }
    g_debug("download too large, cancelled");
    webkit_download_cancel(watched->download.get());
}

void WebKitDownloads::onFailed(WebKitDownload*, GError* error, Download* watched) {
    // A cancel arrives here as an error too. One made for size is reported by onFinished, and a
    // refused destination is not reported at all. The watcher stays, since WebKit emits finished
    // after failed.
    if (watched->failed || watched->tooLarge || watched->refused) {
        return;
    }
    watched->failed = true;
    WebKitDownloads* self = watched->owner;
    g_debug("download failed: %s", error->message);
    if (self->delegate_) {
        self->delegate_->downloadDidFail(self->view_, watched->response,
                                         {.description = error->message});
    }
}

void WebKitDownloads::onFinished(WebKitDownload* download, Download* watched) {
    WebKitDownloads* self = watched->owner;
    // What the report needs is copied out now, because end() deletes the watcher.
    bool failed = watched->failed || watched->refused;
    bool tooLarge = watched->tooLarge;
    std::uint64_t response = watched->response;
    WebKitURIResponse* uriResponse = webkit_download_get_response(download);
    guint64 declared = uriResponse ? webkit_uri_response_get_content_length(uriResponse) : 0;
    guint64 received = webkit_download_get_received_data_length(download);
    std::optional<std::string> path;
    if (const char* destination = webkit_download_get_destination(download)) {
        if (tooLarge) {
            // WebKit removes what it wrote when it is cancelled; nothing of it may stay even so.
            g_autofree char* partial = g_strconcat(destination, ".wkdownload", nullptr);
            g_unlink(partial);
            g_unlink(destination);
        } else if (g_file_test(destination, G_FILE_TEST_IS_REGULAR)) {
            // Without a regular file there, path stays empty, and downloadDidFinish is given it
            // like that.
            path = destination;
        }
    }
    // The watcher is gone before the delegate hears of the end, so nothing the delegate does in
    // reply can reach it.
    self->end(watched);
    // Failed and refused downloads are settled already; only one that was too large still needs
    // its report.
    if (!self->delegate_ || (failed && !tooLarge)) {
        return;
    }
    if (tooLarge) {
        self->delegate_->downloadDidFail(self->view_, response, {.tooLarge = true});
        return;
    }
    // With 1000 bytes declared and 600 received the download is incomplete. With 1000 declared and
    // none received it is incomplete as well, not empty, because this test comes first. Without a
    // declared length the test is skipped.
    if (declared > 0 && received != declared) {
        g_debug("download ended after %" G_GUINT64_FORMAT " of %" G_GUINT64_FORMAT " bytes",
                received, declared);
        self->delegate_->downloadDidFail(self->view_, response, {.incomplete = true});
        return;
    }
    if (received == 0) {
        // An empty file is no profile; the logger would only be handed a failure of its own.
        self->delegate_->downloadDidFail(self->view_, response, {.empty = true});
        return;
    }
    self->delegate_->downloadDidFinish(self->view_, response, path);
}

// Deletes the Download, which disconnects its handlers; the pointer passed in is dangling
// afterwards.
void WebKitDownloads::end(Download* watched) {
    downloads_.remove_if([watched](const auto& download) { return download.get() == watched; });
}

}  // namespace hearthmill::gtk
