#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "platform/CookieStore.h"

namespace hearthmill::gtk {

// The cookies of a web context, from its cookie manager in WebKit's network process.
class WebKitCookieJar : public platform::CookieStore {
  public:
    explicit WebKitCookieJar(WebKitWebContext* context);
    ~WebKitCookieJar() override;
    WebKitCookieJar(const WebKitCookieJar&) = delete;
    WebKitCookieJar& operator=(const WebKitCookieJar&) = delete;

    void getCookies(const std::string& address,
                    std::function<void(std::vector<platform::Cookie>)> completion) override;
    platform::HeaderFields requestHeaderFields(
        const std::vector<platform::Cookie>& cookies) const override;

  private:
    WebKitCookieManager* manager_;
    // Answers that arrive after the jar ended are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace hearthmill::gtk
