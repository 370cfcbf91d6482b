#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/SoupHttpSession.h"
#include "platform/gtk/StartUpMark.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

#include "platform/gtk/FileBodyStream.h"

namespace hearthmill::gtk {

namespace {

using Completion = std::function<void(std::optional<platform::HttpResponse>)>;

constexpr gsize readChunk = gsize{64} * 1024;

struct PendingRequest {
    std::string description;
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
    GObjectPtr<GInputStream> responseBody;
    std::string body;
    std::size_t maxBody = 0;
    goffset received = 0;
    // libsoup's time-out belongs to the whole session, so each request has its own clock. It
    // counts from the last byte sent or received, in microseconds: a large body on a slow link
    // takes as long as it takes while it moves.
    gint64 idleLimit = 0;
    gint64 lastProgress = 0;
    SourceId deadline;
    Completion completion;

    PendingRequest() = default;
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;
    // The session may hold the message a little longer; its signals no longer reach here.
    ~PendingRequest() {
        if (message) {
            g_signal_handlers_disconnect_by_data(message.get(), this);
        }
    }
};

gboolean requestTimedOut(gpointer data);

void armDeadline(PendingRequest* pending, gint64 microseconds) {
    double milliseconds = std::min(std::ceil(static_cast<double>(microseconds) / 1000), 1e9);
    pending->deadline = SourceId(g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(milliseconds), requestTimedOut, pending, nullptr));
}

gboolean requestTimedOut(gpointer data) {
    auto* pending = static_cast<PendingRequest*>(data);
    pending->deadline.release();
    gint64 idle = g_get_monotonic_time() - pending->lastProgress;
    if (idle < pending->idleLimit) {
        armDeadline(pending, pending->idleLimit - idle);
        return G_SOURCE_REMOVE;
    }
    g_debug("%s: nothing sent or received for %g s", pending->description.c_str(),
            static_cast<double>(pending->idleLimit) / G_USEC_PER_SEC);
    g_cancellable_cancel(pending->cancellable.get());
    return G_SOURCE_REMOVE;
}

// Moving bytes only notes the time: the clock looks at it when it runs out.
void noteProgress(PendingRequest* pending) {
    pending->lastProgress = g_get_monotonic_time();
}

void messageProgressed(SoupMessage*, gpointer data) {
    noteProgress(static_cast<PendingRequest*>(data));
}

void bodyPartWritten(SoupMessage*, guint, gpointer data) {
    noteProgress(static_cast<PendingRequest*>(data));
}

void watchProgress(PendingRequest* pending) {
    SoupMessage* message = pending->message.get();
    g_signal_connect(message, "wrote-headers", G_CALLBACK(messageProgressed), pending);
    g_signal_connect(message, "wrote-body-data", G_CALLBACK(bodyPartWritten), pending);
    g_signal_connect(message, "got-informational", G_CALLBACK(messageProgressed), pending);
    g_signal_connect(message, "got-headers", G_CALLBACK(messageProgressed), pending);
}

void finish(std::unique_ptr<PendingRequest> pending, bool complete) {
    pending->deadline.reset();
    std::optional<platform::HttpResponse> response;
    if (complete) {
        response = platform::HttpResponse{
            .status = static_cast<int>(soup_message_get_status(pending->message.get())),
            .body = std::move(pending->body)};
    }
    // Dropping the stream before its end closes the connection rather than reading on.
    pending->responseBody.reset();
    markStartUp(response ? "request answered" : "request unanswered", pending->description.c_str());
    Completion completion = std::move(pending->completion);
    pending.reset();
    completion(std::move(response));
}

void readMore(std::unique_ptr<PendingRequest> pending);

void bodyRead(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingRequest> pending(static_cast<PendingRequest*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GBytes) bytes =
        g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (!bytes) {
        // A connection closed in the middle of the body is no answer.
        g_debug("%s: %s", pending->description.c_str(), error->message);
        finish(std::move(pending), false);
        return;
    }
    gsize size = 0;
    const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    if (size == 0) {
        // A connection closed before the declared length arrived is no answer either.
        SoupMessageHeaders* headers = soup_message_get_response_headers(pending->message.get());
        // The answer to a HEAD request declares the length of a body it never sends.
        bool whole = g_str_equal(soup_message_get_method(pending->message.get()), "HEAD") ||
                     soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH ||
                     pending->received >= soup_message_headers_get_content_length(headers);
        if (!whole) {
            g_debug("%s: the answer ended early", pending->description.c_str());
        }
        finish(std::move(pending), whole);
        return;
    }
    noteProgress(pending.get());
    pending->received += size;
    pending->body.append(chunk, size);
    if (pending->maxBody > 0 && pending->body.size() >= pending->maxBody) {
        pending->body.resize(pending->maxBody);
        finish(std::move(pending), true);
        return;
    }
    readMore(std::move(pending));
}

void readMore(std::unique_ptr<PendingRequest> pending) {
    gsize count = readChunk;
    if (pending->maxBody > 0) {
        count = std::min(count, pending->maxBody - pending->body.size());
    }
    GInputStream* stream = pending->responseBody.get();
    GCancellable* cancellable = pending->cancellable.get();
    g_input_stream_read_bytes_async(stream, count, G_PRIORITY_DEFAULT, cancellable, bodyRead,
                                    pending.release());
}

void requestSent(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingRequest> pending(static_cast<PendingRequest*>(data));
    g_autoptr(GError) error = nullptr;
    GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
    if (!stream) {
        g_debug("%s: %s", pending->description.c_str(), error->message);
        finish(std::move(pending), false);
        return;
    }
    pending->responseBody.reset(stream);
    readMore(std::move(pending));
}

// The file as the request body, read from the disk while it is sent; a file that cannot be
// opened leaves the request without a body.
void streamBodyFrom(SoupMessage* message, const std::string& path) {
    g_autoptr(GError) error = nullptr;
    std::optional<FileBody> body = openFileBody(path, &error);
    if (!body) {
        g_debug("no body from %s: %s", path.c_str(), error->message);
        return;
    }
    soup_message_set_request_body(message, nullptr, body->stream.get(), body->length);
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
    pending->maxBody = request.maxResponseBytes;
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
    if (request.repeatable) {
        soup_message_add_flags(message, SOUP_MESSAGE_IDEMPOTENT);
    }
    if (!request.followRedirects) {
        soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    }
    SoupMessageHeaders* headers = soup_message_get_request_headers(message);
    for (const auto& [name, value] : request.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    // The Content-Type, if any, came with the headers above.
    if (request.bodyFile) {
        streamBodyFrom(message, *request.bodyFile);
    } else if (!request.body.empty()) {
        g_autoptr(GBytes) body = g_bytes_new(request.body.data(), request.body.size());
        soup_message_set_request_body_from_bytes(message, nullptr, body);
    }
    if (request.timeoutSeconds > 0) {
        pending->idleLimit =
            static_cast<gint64>(std::min(std::ceil(request.timeoutSeconds * G_USEC_PER_SEC), 1e15));
        noteProgress(pending.get());
        watchProgress(pending.get());
        armDeadline(pending.get(), pending->idleLimit);
    }
    markStartUp("request sent", pending->description.c_str());
    GCancellable* cancellable = pending->cancellable.get();
    soup_session_send_async(session_.get(), message, G_PRIORITY_DEFAULT, cancellable, requestSent,
                            pending.release());
}

}  // namespace hearthmill::gtk
