#pragma once

#include <glib.h>

namespace hearthmill::gtk {

// A moment of the start-up as a debug line with the monotonic clock (the one bench/timeline
// reads too), for the domain "Hearthmill" in G_MESSAGES_DEBUG. GLib drops it before formatting
// when that domain is not asked for.
inline void markStartUp(const char* what, const char* detail = "") {
    // The domain named here: the entry point has none of its own.
    g_log("Hearthmill", G_LOG_LEVEL_DEBUG, "start-up mark %" G_GINT64_FORMAT " %s%s%s",
          g_get_monotonic_time(), what, *detail ? " " : "", detail);
}

}  // namespace hearthmill::gtk
