#pragma once

#include <optional>
#include <string>

#include "platform/WebView.h"

namespace hearthmill::test {

// A navigation request with the given address, or none.
class FakeNavigationAction final : public platform::NavigationAction {
  public:
    explicit FakeNavigationAction(std::optional<std::string> url) : url_(std::move(url)) {}
    std::optional<std::string> url() const override { return url_; }

  private:
    std::optional<std::string> url_;
};

}  // namespace hearthmill::test
