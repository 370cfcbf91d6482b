#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/MainQueue.h"

namespace hearthmill::test {

// A main queue on a virtual clock that starts at 0 and moves only when work runs or a test
// advances it. Work runs in the order of its due time, and in the order it was queued within
// one due time.
class FakeMainQueue final : public platform::MainQueue {
  public:
    void async(std::function<void()> work) override;
    std::shared_ptr<platform::WorkItem> asyncAfter(double seconds,
                                                   std::function<void()> work) override;
    double now() const override { return now_; }
    // Runs the next work due by the given time, moving the clock to its due time; with none
    // due, moves the clock to the given time.
    void runOnce(double untilTime);

    // Runs everything due now, including work that it queues for now.
    void runReady() { advance(0); }
    // Runs the work due within the next seconds and leaves the clock that much later.
    void advance(double seconds);
    // Runs work in due order until none is left or the virtual time limit is reached; true when
    // none is left.
    bool runUntilIdle(double maxVirtualSeconds = 600);
    // Runs work in due order until the condition holds; false when it did not within the limit.
    bool runUntil(const std::function<bool()>& done, double maxVirtualSeconds = 600);

    std::size_t pendingCount() const { return entries_->size(); }
    std::vector<double> pendingDueTimes() const;
    // Drops all pending work without running it.
    void clear();

    using Key = std::pair<double, std::uint64_t>;
    using Entries = std::map<Key, std::function<void()>>;

  private:
    Key enqueue(double due, std::function<void()> work);

    double now_ = 0;
    std::uint64_t nextOrder_ = 0;
    std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
};

}  // namespace hearthmill::test
