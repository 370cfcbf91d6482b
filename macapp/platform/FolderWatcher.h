#pragma once

#include <functional>
#include <memory>
#include <string>

namespace hearthmill::platform {

// A running watch of one folder; cancelling it closes its descriptor.
class FolderWatcher {
  public:
    virtual ~FolderWatcher() = default;
    // Stops the events; nothing is delivered afterwards. Ending the watcher cancels it too.
    virtual void cancel() = 0;
};

// Watches folders for changes of their entries: an entry created, deleted or moved in or out,
// a file in the folder closed after writing, and the folder itself moved.
class FolderWatching {
  public:
    virtual ~FolderWatching() = default;
    // Calls the handler on the main queue after each batch of such events; none when the folder
    // cannot be watched (missing, unreadable, not a folder).
    virtual std::unique_ptr<FolderWatcher> watch(const std::string& folder,
                                                 std::function<void()> onChange) = 0;
};

}  // namespace hearthmill::platform
