#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace hearthmill::platform {

struct Cookie {
    std::string name;
    std::string value;
    // The host for a host-only cookie, "." followed by the host for a Domain cookie.
    std::string domain;
    std::string path;
};

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// The cookies a web view holds.
class CookieStore {
  public:
    virtual ~CookieStore() = default;
    // All of them, as they are at the time of the call, delivered once on the main queue.
    virtual void getAllCookies(std::function<void(std::vector<Cookie>)> completion) = 0;
    // The request header fields that carry the cookies: one "Cookie" field (RFC 6265), or none
    // without cookies.
    virtual HeaderFields requestHeaderFields(const std::vector<Cookie>& cookies) const = 0;
};

}  // namespace hearthmill::platform
