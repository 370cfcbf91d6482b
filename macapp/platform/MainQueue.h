#pragma once

#include <functional>
#include <memory>

namespace hearthmill::platform {

// A piece of delayed work that can be called off before it runs.
class WorkItem {
  public:
    virtual ~WorkItem() = default;
    // Removes the work from the queue; does nothing once it has run or was cancelled.
    virtual void cancel() = 0;
};

// The main thread's queue: everything of the shell runs here.
class MainQueue {
  public:
    virtual ~MainQueue() = default;
    // Runs the work as soon as the loop is idle.
    virtual void async(std::function<void()> work) = 0;
    // Runs the work after the delay; the handle cancels it. Dropping the handle does not.
    virtual std::shared_ptr<WorkItem> asyncAfter(double seconds, std::function<void()> work) = 0;
    // Monotonic time in seconds.
    virtual double now() const = 0;
};

}  // namespace hearthmill::platform
