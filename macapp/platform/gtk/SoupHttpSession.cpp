#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/SoupHttpSession.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

namespace hearthmill::gtk {

namespace {

using Completion = std::function<void(std::optional<platform::HttpResponse>)>;

struct PendingRequest {
    std::string description;
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
    // libsoup's time-out belongs to the whole session, so each request has its own clock.
    SourceId deadline;
    Completion completion;
};

gboolean requestTimedOut(gpointer data) {
    auto* pending = static_cast<PendingRequest*>(data);
    pending->deadline.release();
    g_cancellable_cancel(pending->cancellable.get());
    return G_SOURCE_REMOVE;
}

void requestFinished(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingRequest> pending(static_cast<PendingRequest*>(data));
    pending->deadline.reset();
    g_autoptr(GError) error = nullptr;
    g_autoptr(GBytes) body =
        soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
    std::optional<platform::HttpResponse> response;
    if (body != nullptr) {
        gsize size = 0;
        const auto* bytes = static_cast<const char*>(g_bytes_get_data(body, &size));
        response = platform::HttpResponse{
            .status = static_cast<int>(soup_message_get_status(pending->message.get())),
            .body = size > 0 ? std::string(bytes, size) : std::string()};
    } else {
        g_debug("%s: %s", pending->description.c_str(), error->message);
    }
    pending->completion(std::move(response));
}

}  // namespace

SoupHttpSession::SoupHttpSession() : session_(soup_session_new()) {
    soup_session_set_proxy_resolver(session_.get(), nullptr);
    soup_session_set_timeout(session_.get(), 0);
}

SoupHttpSession::~SoupHttpSession() {
    soup_session_abort(session_.get());
}

void SoupHttpSession::send(const platform::HttpRequest& request, Completion completion) {
    auto pending = std::make_unique<PendingRequest>();
    pending->description = request.method + " " + request.url;
    pending->completion = std::move(completion);
    pending->message.reset(soup_message_new(request.method.c_str(), request.url.c_str()));
    if (!pending->message) {
        g_debug("%s: not an address libsoup can request", pending->description.c_str());
        // Answered from the loop all the same, like every other outcome.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                static_cast<PendingRequest*>(data)->completion(std::nullopt);
                return G_SOURCE_REMOVE;
            },
            pending.release(), [](gpointer data) { delete static_cast<PendingRequest*>(data); });
        return;
    }
    SoupMessage* message = pending->message.get();
    SoupMessageHeaders* headers = soup_message_get_request_headers(message);
    for (const auto& [name, value] : request.headers) {
        soup_message_headers_replace(headers, name.c_str(), value.c_str());
    }
    if (!request.body.empty()) {
        // The Content-Type, if any, came with the headers above.
        g_autoptr(GBytes) body = g_bytes_new(request.body.data(), request.body.size());
        soup_message_set_request_body_from_bytes(message, nullptr, body);
    }
    if (request.timeoutSeconds > 0) {
        double milliseconds = std::min(std::ceil(request.timeoutSeconds * 1000), 1e9);
        pending->deadline =
            SourceId(g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(milliseconds),
                                        requestTimedOut, pending.get(), nullptr));
    }
    GCancellable* cancellable = pending->cancellable.get();
    soup_session_send_and_read_async(session_.get(), message, G_PRIORITY_DEFAULT, cancellable,
                                     requestFinished, pending.release());
}

}  // namespace hearthmill::gtk
