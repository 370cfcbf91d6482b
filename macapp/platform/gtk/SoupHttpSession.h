#pragma once

#include <libsoup/soup.h>

#include "platform/HttpSession.h"
#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

// HTTP on libsoup 3 and the default main context, straight to the server: loopback and LAN
// peers never go through a proxy.
class SoupHttpSession : public platform::HttpSession {
  public:
    SoupHttpSession();
    // Requests still under way end with no response.
    ~SoupHttpSession() override;
    SoupHttpSession(const SoupHttpSession&) = delete;
    SoupHttpSession& operator=(const SoupHttpSession&) = delete;

    void send(const platform::HttpRequest& request,
              std::function<void(std::optional<platform::HttpResponse>)> completion) override;

  private:
    GObjectPtr<SoupSession> session_;
};

}  // namespace hearthmill::gtk
