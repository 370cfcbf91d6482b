#pragma once

#include <functional>
#include <string>
#include <vector>

#include "doubles/FakeMainQueue.h"
#include "platform/CookieStore.h"

namespace hearthmill::test {

// Cookies a test puts in, all of them applying to every address, delivered through the main
// queue as they are at the time of the call. The header is built as RFC 6265 says: "name=value"
// pairs joined by "; ".
class FakeCookieStore final : public platform::CookieStore {
  public:
    explicit FakeCookieStore(FakeMainQueue& queue) : queue_(queue) {}

    void getCookies(const std::string& address,
                    std::function<void(std::vector<platform::Cookie>)> completion) override {
        ++requestCount;
        addresses.push_back(address);
        queue_.async([completion = std::move(completion), all = cookies] { completion(all); });
    }
    platform::HeaderFields requestHeaderFields(
        const std::vector<platform::Cookie>& kept) const override {
        if (kept.empty()) {
            return {};
        }
        std::string value;
        for (const auto& cookie : kept) {
            value += (value.empty() ? "" : "; ") + cookie.name + "=" + cookie.value;
        }
        return {{"Cookie", value}};
    }

    std::vector<platform::Cookie> cookies;
    int requestCount = 0;
    // The address of each request, in order.
    std::vector<std::string> addresses;

  private:
    FakeMainQueue& queue_;
};

}  // namespace hearthmill::test
