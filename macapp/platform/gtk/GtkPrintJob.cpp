#include "platform/gtk/GtkPrintJob.h"

#include <utility>

namespace hearthmill::gtk {

GtkPrintJob::GtkPrintJob(Done done) : done_(std::move(done)) {}

GtkPrintJob::~GtkPrintJob() {
    disconnectAll();
}

void GtkPrintJob::connect(gpointer instance, const char* signal, GCallback handler) {
    gulong id = g_signal_connect(instance, signal, handler, this);
    connections_.push_back({GObjectPtr<GObject>(G_OBJECT(g_object_ref(instance))), id});
}

void GtkPrintJob::disconnectAll() {
    for (const auto& connection : connections_) {
        // A destroyed widget has lost its handlers already.
        if (g_signal_handler_is_connected(connection.instance.get(), connection.id)) {
            g_signal_handler_disconnect(connection.instance.get(), connection.id);
        }
    }
    connections_.clear();
}

void GtkPrintJob::finish(PrintOutcome outcome) {
    // WebKit reports "finished" after "failed" too, and GTK "done" after a run that ended.
    if (std::exchange(ended_, true)) {
        return;
    }
    disconnectAll();
    if (auto done = std::move(done_)) {
        done(std::move(outcome));
    }
    if (auto ended = std::move(whenEnded_)) {
        ended();
    }
}

}  // namespace hearthmill::gtk
