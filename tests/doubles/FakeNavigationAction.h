#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/WebView.h"

namespace hearthmill::test {

// A navigation request with the given address, or none, started by the given click or key
// press of the user, or by no gesture.
class FakeNavigationAction final : public platform::NavigationAction {
  public:
    explicit FakeNavigationAction(std::optional<std::string> url,
                                  std::optional<std::uint64_t> gesture = std::nullopt)
        : url_(std::move(url)), gesture_(gesture) {}
    std::optional<std::string> url() const override { return url_; }
    std::optional<std::uint64_t> userGesture() const override { return gesture_; }

  private:
    std::optional<std::string> url_;
    std::optional<std::uint64_t> gesture_;
};

}  // namespace hearthmill::test
