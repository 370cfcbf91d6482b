#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/GlibMainQueue.h"

#include <glib.h>

#include <cmath>

namespace hearthmill::gtk {

namespace {

using Work = std::function<void()>;

gboolean runWork(gpointer data) {
    (*static_cast<Work*>(data))();
    return G_SOURCE_REMOVE;
}

void deleteWork(gpointer data) {
    delete static_cast<Work*>(data);
}

// Whole milliseconds, never early.
guint millisecondsFor(double seconds) {
    if (!(seconds > 0)) {
        return 0;
    }
    double milliseconds = std::ceil(seconds * 1000);
    return milliseconds >= G_MAXUINT ? G_MAXUINT : static_cast<guint>(milliseconds);
}

struct SourceUnref {
    void operator()(GSource* source) const { g_source_unref(source); }
};
using SourcePtr = std::unique_ptr<GSource, SourceUnref>;

// Holds its own reference to the source, so cancelling after it ran (and its id is gone) is
// a harmless check rather than the removal of whatever source got the id next.
class TimeoutItem : public platform::WorkItem {
  public:
    explicit TimeoutItem(SourcePtr source) : source_(std::move(source)) {}
    void cancel() override {
        if (!g_source_is_destroyed(source_.get())) {
            g_source_destroy(source_.get());
        }
    }

  private:
    SourcePtr source_;
};

}  // namespace

void GlibMainQueue::async(std::function<void()> work) {
    // GLib frees the closure through deleteWork once the source is gone.
    g_idle_add_full(G_PRIORITY_DEFAULT, runWork, new Work(std::move(work)), deleteWork);
}

std::shared_ptr<platform::WorkItem> GlibMainQueue::asyncAfter(double seconds,
                                                              std::function<void()> work) {
    SourcePtr source(g_timeout_source_new(millisecondsFor(seconds)));
    g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
    g_source_set_callback(source.get(), runWork, new Work(std::move(work)), deleteWork);
    g_source_attach(source.get(), nullptr);
    return std::make_shared<TimeoutItem>(std::move(source));
}

double GlibMainQueue::now() const {
    return static_cast<double>(g_get_monotonic_time()) / 1e6;
}

void GlibMainQueue::runOnce(double untilTime) {
    double remaining = untilTime - now();
    if (!(remaining > 0)) {
        g_main_context_iteration(nullptr, FALSE);
        return;
    }
    // The wake-up bounds the wait; it does nothing itself.
    SourcePtr deadline(g_timeout_source_new(millisecondsFor(remaining)));
    g_source_set_callback(
        deadline.get(), [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(deadline.get(), nullptr);
    g_main_context_iteration(nullptr, TRUE);
    g_source_destroy(deadline.get());
}

}  // namespace hearthmill::gtk
