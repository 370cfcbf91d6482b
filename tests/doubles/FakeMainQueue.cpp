/*
 * Keeps pending work in a map sorted by due time and queueing order, and runs it from the front
 * while moving a virtual clock. The advancing and waiting methods check the front entry against a
 * limit and let runOnce take it. Work items hold the key of their entry, which is how a
 * cancellation finds it.
 */
#include "doubles/FakeMainQueue.h"

#include <algorithm>

namespace hearthmill::test {

namespace {

class FakeWorkItem final : public platform::WorkItem {
  public:
    FakeWorkItem(std::weak_ptr<FakeMainQueue::Entries> entries, FakeMainQueue::Key key)
        : entries_(std::move(entries)), key_(key) {}

    void cancel() override {
        // Once the queue is gone the lock fails, and once the work has run its key is absent;
        // either way cancelling does nothing.
        if (auto entries = entries_.lock()) {
            entries->erase(key_);
        }
    }

  private:
    std::weak_ptr<FakeMainQueue::Entries> entries_;
    FakeMainQueue::Key key_;
};

}  // namespace

FakeMainQueue::Key FakeMainQueue::enqueue(double due, std::function<void()> work) {
    // The counter breaks ties: two works due at 5 get the keys (5, 0) and (5, 1) and run in that
    // order.
    Key key{due, nextOrder_++};
    entries_->emplace(key, std::move(work));
    return key;
}

void FakeMainQueue::async(std::function<void()> work) {
    enqueue(now_, std::move(work));
}

std::shared_ptr<platform::WorkItem> FakeMainQueue::asyncAfter(double seconds,
                                                              std::function<void()> work) {
    // A negative delay counts as 0, so work is not queued in the past.
    Key key = enqueue(now_ + std::max(seconds, 0.0), std::move(work));
    return std::make_shared<FakeWorkItem>(entries_, key);
}

void FakeMainQueue::runOnce(double untilTime) {
    auto next = entries_->begin();
    if (next == entries_->end() || next->first.first > untilTime) {
        now_ = std::max(now_, untilTime);
        return;
    }
    now_ = std::max(now_, next->first.first);
    // Taken out before it runs, since work may run the queue itself.
    auto work = std::move(next->second);
    entries_->erase(next);
    work();
}

void FakeMainQueue::advance(double seconds) {
    double target = now_ + seconds;
    while (!entries_->empty() && entries_->begin()->first.first <= target) {
        runOnce(target);
    }
    // Work may itself have advanced the clock past the target: if advance(1) runs work that
    // advances by 5 at time 1, the clock stays at 6.
    now_ = std::max(now_, target);
}

bool FakeMainQueue::runUntilIdle(double maxVirtualSeconds) {
    double deadline = now_ + maxVirtualSeconds;
    while (!entries_->empty() && entries_->begin()->first.first <= deadline) {
        runOnce(deadline);
    }
    // When later work remains, the clock stays at the last work run and does not move on to the
    // deadline.
    return entries_->empty();
}

bool FakeMainQueue::runUntil(const std::function<bool()>& done, double maxVirtualSeconds) {
    double deadline = now_ + maxVirtualSeconds;
    // Checked before any work runs and again after each one, so a condition that already holds
    // runs nothing.
    while (!done()) {
        if (entries_->empty() || entries_->begin()->first.first > deadline) {
            return false;
        }
        runOnce(deadline);
    }
    return true;
}

std::vector<double> FakeMainQueue::pendingDueTimes() const {
    std::vector<double> times;
    for (const auto& [key, work] : *entries_) {
        times.push_back(key.first);
    }
    return times;
}

void FakeMainQueue::clear() {
    // Moved out first: destroying the work may destroy objects that queue more.
    Entries dropped = std::move(*entries_);
    // Leaves the map empty before the dropped work is destroyed at the end of the scope; whatever
    // that destruction queues stays pending.
    entries_->clear();
}

}  // namespace hearthmill::test
