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
    void runOnce(double untilTime) override;
};

}  // namespace hearthmill::gtk
