/*
 * Compares whole domain texts: for host "a.example", "a.example" and ".a.example" pass, while
 * ".example" and "b.a.example" do not.
 */
#include "artisan/ServerCookies.h"

namespace hearthmill {

std::vector<platform::Cookie> cookiesOfHost(const std::vector<platform::Cookie>& cookies,
                                            const std::string& host) {
    std::vector<platform::Cookie> kept;
    for (const auto& cookie : cookies) {
        if (cookie.domain == host || cookie.domain == "." + host) {
            kept.push_back(cookie);
        }
    }
    return kept;
}

}  // namespace hearthmill
