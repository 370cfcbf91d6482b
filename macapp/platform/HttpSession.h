#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace hearthmill::platform {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    double timeoutSeconds = 60;
    std::map<std::string, std::string> headers;
    std::string body;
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
