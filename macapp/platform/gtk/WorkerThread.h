#pragma once

#include <gio/gio.h>

#include <functional>

namespace hearthmill::gtk {

// Runs work on a thread of GLib's pool, then done on the calling thread's main context, unless
// the cancellable has been cancelled by then. That is checked on the calling thread, so once
// the caller has cancelled it, done never runs: done may hold what the caller lets go of then.
// Work gets the cancellable, to stop early.
void runOnWorkerThread(GCancellable* cancellable, std::function<void(GCancellable*)> work,
                       std::function<void()> done);

}  // namespace hearthmill::gtk
