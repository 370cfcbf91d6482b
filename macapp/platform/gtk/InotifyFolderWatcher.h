#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/FolderWatcher.h"
#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

// Not GFileMonitor: it accepts a missing, unreadable or plain-file path and stays silent.
// One inotify descriptor on one folder, read from the default main context.
class InotifyFolderWatcher : public platform::FolderWatcher {
  public:
    // Null when the folder cannot be watched.
    static std::unique_ptr<InotifyFolderWatcher> start(const std::string& folder,
                                                       std::function<void()> onChange);
    ~InotifyFolderWatcher() override = default;
    InotifyFolderWatcher(const InotifyFolderWatcher&) = delete;
    InotifyFolderWatcher& operator=(const InotifyFolderWatcher&) = delete;

    void cancel() override;

  private:
    InotifyFolderWatcher(FileDescriptor descriptor, std::function<void()> onChange);
    static gboolean onReadable(gint fd, GIOCondition condition, gpointer data);

    FileDescriptor descriptor_;
    std::function<void()> onChange_;
    // Removed before the descriptor closes (members end in reverse order).
    SourceId source_;
};

class InotifyFolderWatching : public platform::FolderWatching {
  public:
    std::unique_ptr<platform::FolderWatcher> watch(const std::string& folder,
                                                   std::function<void()> onChange) override {
        return InotifyFolderWatcher::start(folder, std::move(onChange));
    }
};

}  // namespace hearthmill::gtk
