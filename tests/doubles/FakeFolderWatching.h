#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "doubles/EventLog.h"
#include "platform/FolderWatcher.h"

namespace hearthmill::test {

// Watches of folders that a test names as watchable; a test fires their events. Logs
// "watch <folder>" and "watch.cancel <folder>".
class FakeFolderWatching final : public platform::FolderWatching {
  public:
    explicit FakeFolderWatching(EventLog& log) : log_(log) {}

    std::unique_ptr<platform::FolderWatcher> watch(const std::string& folder,
                                                   std::function<void()> onChange) override;

    // Delivers one batch of events to every live watch of the folder, as the main queue would.
    void change(const std::string& folder) const;
    // How many watches are live (not cancelled and not ended).
    int liveCount() const;

    // Folders that can be watched; any other cannot.
    std::set<std::string> watchable;

    struct Watch {
        std::string folder;
        std::function<void()> onChange;
        bool live = true;
    };
    std::vector<std::shared_ptr<Watch>> watches;

  private:
    EventLog& log_;
};

}  // namespace hearthmill::test
