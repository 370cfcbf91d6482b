#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/WebView.h"
#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

// A navigation's request, kept alive for as long as the shell's decision needs it; the main
// view loads it whole when the shell says so, also one that came from a stand-in.
class WebKitNavigationRequest : public platform::NavigationAction {
  public:
    WebKitNavigationRequest(WebKitURIRequest* request, std::optional<std::uint64_t> gesture)
        : request_(request ? WEBKIT_URI_REQUEST(g_object_ref(request)) : nullptr),
          gesture_(gesture) {}
    WebKitNavigationRequest(const WebKitNavigationRequest&) = delete;
    WebKitNavigationRequest& operator=(const WebKitNavigationRequest&) = delete;

    std::optional<std::string> url() const override {
        const char* uri = request_ ? webkit_uri_request_get_uri(request_.get()) : nullptr;
        if (!uri || !*uri) {
            return std::nullopt;
        }
        return std::string(uri);
    }
    std::optional<std::uint64_t> userGesture() const override { return gesture_; }
    WebKitURIRequest* request() const { return request_.get(); }

  private:
    GObjectPtr<WebKitURIRequest> request_;
    std::optional<std::uint64_t> gesture_;
};

}  // namespace hearthmill::gtk
