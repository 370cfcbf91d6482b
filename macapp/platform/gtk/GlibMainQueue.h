#pragma once

#include <functional>
#include <memory>

#include "platform/MainQueue.h"

namespace hearthmill::gtk {

// The main queue on GLib's default main context.
class GlibMainQueue : public platform::MainQueue {
  public:
    GlibMainQueue() = default;
    GlibMainQueue(const GlibMainQueue&) = delete;
    GlibMainQueue& operator=(const GlibMainQueue&) = delete;

    void async(std::function<void()> work) override;
    std::shared_ptr<platform::WorkItem> asyncAfter(double seconds,
                                                   std::function<void()> work) override;
    double now() const override;
    // Handles pending work once, waiting at most until the given time for something to happen
    // (for tests that run the real loop; the shell itself never spins it).
    void runOnce(double untilTime);
};

}  // namespace hearthmill::gtk
