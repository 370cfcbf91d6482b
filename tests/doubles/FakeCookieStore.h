#pragma once

#include <functional>
#include <vector>

#include "doubles/FakeMainQueue.h"
#include "platform/CookieStore.h"

namespace hearthmill::test {

// Cookies a test puts in, delivered through the main queue as they are at the time of the call.
// The header is built as RFC 6265 says: "name=value" pairs joined by "; ".
class FakeCookieStore final : public platform::CookieStore {
  public:
    explicit FakeCookieStore(FakeMainQueue& queue) : queue_(queue) {}

    void getAllCookies(std::function<void(std::vector<platform::Cookie>)> completion) override {
        ++requestCount;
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

  private:
    FakeMainQueue& queue_;
};

}  // namespace hearthmill::test
