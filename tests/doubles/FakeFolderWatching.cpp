/*
 * Hands out watchers that share a Watch record with the fake's list, so that cancelling a watcher
 * stops later changes from reaching its callback. Records stay in the list after cancellation, and
 * the live flag alone tells which still count.
 */
#include "doubles/FakeFolderWatching.h"

namespace hearthmill::test {

namespace {

class FakeFolderWatcher final : public platform::FolderWatcher {
  public:
    FakeFolderWatcher(std::shared_ptr<FakeFolderWatching::Watch> watch, EventLog& log)
        : watch_(std::move(watch)), log_(log) {}
    ~FakeFolderWatcher() override { cancel(); }
    FakeFolderWatcher(const FakeFolderWatcher&) = delete;
    FakeFolderWatcher& operator=(const FakeFolderWatcher&) = delete;

    void cancel() override {
        // The flag makes a second cancel do nothing, so an explicit cancel followed by destruction
        // logs once.
        if (watch_->live) {
            watch_->live = false;
            log_.record("watch.cancel " + watch_->folder);
        }
    }

  private:
    std::shared_ptr<FakeFolderWatching::Watch> watch_;
    EventLog& log_;
};

}  // namespace

std::unique_ptr<platform::FolderWatcher> FakeFolderWatching::watch(const std::string& folder,
                                                                   std::function<void()> onChange) {
    // A refused folder leaves no record and no log line.
    if (!watchable.contains(folder)) {
        return nullptr;
    }
    auto watch = std::make_shared<Watch>(Watch{folder, std::move(onChange)});
    watches.push_back(watch);
    log_.record("watch " + folder);
    return std::make_unique<FakeFolderWatcher>(watch, log_);
}

void FakeFolderWatching::change(const std::string& folder) const {
    for (const auto& watch : watches) {
        // The flag is read just before each call, so a callback can cancel a later watch of the
        // same change.
        if (watch->live && watch->folder == folder) {
            watch->onChange();
        }
    }
}

int FakeFolderWatching::liveCount() const {
    int count = 0;
    for (const auto& watch : watches) {
        count += watch->live ? 1 : 0;
    }
    return count;
}

}  // namespace hearthmill::test
