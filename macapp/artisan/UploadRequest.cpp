#include "artisan/UploadRequest.h"

#include <glib.h>

#include <memory>

#include "app/NullableText.h"
#include "app/UriPtr.h"

namespace hearthmill {

namespace {

// Only what the server's answer needs to be judged by is kept of the body.
constexpr std::size_t answerLimitBytes = std::size_t{64} * 1024;

constexpr auto encodedParts =
    GUriFlags(G_URI_FLAGS_ENCODED_PATH | G_URI_FLAGS_ENCODED_QUERY | G_URI_FLAGS_ENCODED_FRAGMENT);

}  // namespace

std::optional<std::string> uploadAddress(const Url& server, const std::string& fileName) {
    UriPtr uri(g_uri_parse(server.absoluteString().c_str(), encodedParts, nullptr));
    if (!uri) {
        return std::nullopt;
    }
    std::string path = g_uri_get_path(uri.get());
    if (!path.ends_with('/')) {
        path += '/';
    }
    path += "inbox/upload";
    // Every byte but the unreserved ones is escaped, so "&", "#", "+" and spaces stay part of
    // the value.
    g_autofree char* value = g_uri_escape_string(fileName.c_str(), nullptr, FALSE);
    std::string query = std::string("name=") + value;
    UriPtr built(g_uri_build(encodedParts, g_uri_get_scheme(uri.get()),
                             g_uri_get_userinfo(uri.get()), g_uri_get_host(uri.get()),
                             g_uri_get_port(uri.get()), path.c_str(), query.c_str(), nullptr));
    g_autofree char* text = g_uri_to_string(built.get());
    return textOf(text);
}

std::optional<platform::HttpRequest> uploadRequest(const Url& server, const std::string& path,
                                                   const platform::HeaderFields& headers) {
    std::size_t slash = path.rfind('/');
    auto address =
        uploadAddress(server, slash == std::string::npos ? path : path.substr(slash + 1));
    if (!address) {
        return std::nullopt;
    }
    platform::HttpRequest request{.method = "POST",
                                  .url = *address,
                                  .timeoutSeconds = uploadTimeoutSeconds,
                                  .headers = {{"Content-Type", "application/octet-stream"}},
                                  .bodyFile = path,
                                  .maxResponseBytes = answerLimitBytes,
                                  // Followed, a redirection would turn the POST into a GET whose
                                  // answer moved the mark past a recording never received.
                                  .followRedirects = false,
                                  // A recording sent again is answered "saved" false or 400 and
                                  // costs nothing, so a chain keeps one connection.
                                  .repeatable = true};
    request.headers.insert(request.headers.end(), headers.begin(), headers.end());
    return request;
}

std::optional<UploadStop> uploadStop(const std::optional<platform::HttpResponse>& response,
                                     double secondsTaken) {
    if (!response) {
        // The session gives no reason with a missing answer; its own deadline is the only one
        // that ends a request this late.
        constexpr double deadlineSlack = 1;
        bool late = secondsTaken >= uploadTimeoutSeconds - deadlineSlack;
        return UploadStop{.reason =
                              late ? UploadStop::Reason::timedOut : UploadStop::Reason::noAnswer};
    }
    int status = response->status;
    if (status == 200 || status == 400) {
        return std::nullopt;
    }
    if (status == 401 || status == 403) {
        return UploadStop{.reason = UploadStop::Reason::signInAgain, .status = status};
    }
    return UploadStop{.reason = UploadStop::Reason::answered, .status = status};
}

}  // namespace hearthmill
