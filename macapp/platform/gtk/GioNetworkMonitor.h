#pragma once

#include <gio/gio.h>

#include <functional>

#include "platform/NetworkMonitor.h"
#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

// GIO's network monitor (netlink, or NetworkManager where it runs) on the default main context.
class GioNetworkMonitor : public platform::NetworkMonitor {
  public:
    // The system's monitor, or the one given (tests).
    explicit GioNetworkMonitor(GNetworkMonitor* monitor = g_network_monitor_get_default());
    ~GioNetworkMonitor() override;
    GioNetworkMonitor(const GioNetworkMonitor&) = delete;
    GioNetworkMonitor& operator=(const GioNetworkMonitor&) = delete;

    bool networkAvailable() const override;
    void observeAvailability(std::function<void(bool available)> changed) override;

  private:
    static void networkChanged(GNetworkMonitor* monitor, gboolean available, gpointer self);

    GObjectPtr<GNetworkMonitor> monitor_;
    gulong handler_ = 0;
    // What the observer was last told: GIO also signals changes of routes that leave it.
    bool available_ = false;
    std::function<void(bool)> observer_;
};

}  // namespace hearthmill::gtk
