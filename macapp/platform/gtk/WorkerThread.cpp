#include "platform/gtk/WorkerThread.h"

#include <memory>

namespace hearthmill::gtk {

void runOnWorkerThread(GCancellable* cancellable, std::function<void(GCancellable*)> work,
                       std::function<void()> done) {
    using Work = std::function<void(GCancellable*)>;
    using Done = std::function<void()>;
    // Done stays on the calling thread: the task gives it back to the callback alone.
    g_autoptr(GTask) task = g_task_new(
        nullptr, cancellable,
        +[](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Done> done(static_cast<Done*>(data));
            if (!g_cancellable_is_cancelled(g_task_get_cancellable(G_TASK(result)))) {
                (*done)();
            }
        },
        new Done(std::move(done)));
    // Kept by the task until both threads are done with it.
    g_task_set_task_data(
        task, new Work(std::move(work)), +[](gpointer data) { delete static_cast<Work*>(data); });
    g_task_set_return_on_cancel(task, FALSE);
    g_task_run_in_thread(
        task, +[](GTask* task, gpointer, gpointer data, GCancellable* cancel) {
            (*static_cast<Work*>(data))(cancel);
            g_task_return_boolean(task, TRUE);
        });
}

}  // namespace hearthmill::gtk
