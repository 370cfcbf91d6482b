#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hearthmill::platform {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    // The request gives up once nothing was sent or received for this long, from the start
    // (connecting included) to the end of the answer; one that keeps moving bytes goes on. 0:
    // never.
    double timeoutSeconds = 60;
    // Sent in this order.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // When set, the body is this file, streamed from the disk as it is sent; a file that cannot
    // be opened, a link (never followed) and anything but a regular file give a request without
    // a body.
    std::optional<std::string> bodyFile;
    // A longer answer body is cut to this many bytes; 0 keeps it whole.
    std::size_t maxResponseBytes = 0;
    // Off: a redirection is the answer itself.
    bool followRedirects = true;
    // The server takes a repeat of the request as harmless, so it may go over a connection kept
    // open by an earlier one; otherwise a request that changes something opens its own.
    bool repeatable = false;
};

struct HttpResponse {
    // The status of the final response, after redirects.
    int status = 0;
    std::string body;
};

class HttpSession {
  public:
    virtual ~HttpSession() = default;
    // The completion runs on the main queue once: the response, or none on a transport error.
    virtual void send(const HttpRequest& request,
                      std::function<void(std::optional<HttpResponse>)> completion) = 0;
};

}  // namespace hearthmill::platform
