#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace hearthmill::test {

// GTK, initialised once for the whole program on the private desktop it runs on.
inline void initGtkOnce() {
    static const bool initialised = [] {
        gtk_init(nullptr, nullptr);
        return true;
    }();
    (void)initialised;
}

// Runs the main loop until the condition holds or the deadline passes; true when it held.
inline bool runUntil(const std::function<bool()>& condition, double seconds = 20) {
    gint64 deadline = g_get_monotonic_time() + gint64(seconds * G_USEC_PER_SEC);
    while (!condition()) {
        if (g_get_monotonic_time() > deadline) {
            return false;
        }
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

}  // namespace hearthmill::test
