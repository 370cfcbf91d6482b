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
    // Those the view would send with a request to this address: their domain, path, Secure
    // flag and expiry let them go there; HttpOnly ones are among them. As they are at the time
    // of the call, delivered once on the main queue; none for an address that is not HTTP(S).
    virtual void getCookies(const std::string& address,
                            std::function<void(std::vector<Cookie>)> completion) = 0;
    // The request header fields that carry the cookies: one "Cookie" field (RFC 6265), or none
    // without cookies.
    virtual HeaderFields requestHeaderFields(const std::vector<Cookie>& cookies) const = 0;
};

}  // namespace hearthmill::platform
