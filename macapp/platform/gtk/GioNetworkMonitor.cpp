/*
 * Turns GIO's change signals into reports of real changes only: available_ holds the last known
 * state, and networkChanged drops a signal that repeats it.
 */
#include "platform/gtk/GioNetworkMonitor.h"

#include <utility>

namespace hearthmill::gtk {

GioNetworkMonitor::GioNetworkMonitor(GNetworkMonitor* monitor)
    : monitor_(G_NETWORK_MONITOR(g_object_ref(monitor))),
      available_(g_network_monitor_get_network_available(monitor)) {
    handler_ = g_signal_connect(monitor, "network-changed", G_CALLBACK(networkChanged), this);
}

GioNetworkMonitor::~GioNetworkMonitor() {
    // The handler was given a bare pointer to this object, and the monitor can outlive it.
    g_signal_handler_disconnect(monitor_.get(), handler_);
}

bool GioNetworkMonitor::networkAvailable() const {
    return g_network_monitor_get_network_available(monitor_.get());
}

void GioNetworkMonitor::observeAvailability(std::function<void(bool available)> changed) {
    // Starts the new observer from the present state, so that its first call is a change from what
    // networkAvailable() says now.
    available_ = networkAvailable();
    observer_ = std::move(changed);
}

void GioNetworkMonitor::networkChanged(GNetworkMonitor*, gboolean available, gpointer data) {
    auto* self = static_cast<GioNetworkMonitor*>(data);
    bool now = available != FALSE;
    if (now == self->available_) {
        return;
    }
    self->available_ = now;
    if (self->observer_) {
        // A copy: the observer may replace itself.
        auto observer = self->observer_;
        observer(now);
    }
}

}  // namespace hearthmill::gtk
