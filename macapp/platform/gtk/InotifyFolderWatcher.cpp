#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/InotifyFolderWatcher.h"

#include <glib-unix.h>
#include <sys/inotify.h>

#include <cerrno>
#include <cstring>

namespace hearthmill::gtk {

namespace {

// The folder's entries created, deleted, moved in or out, a file in it closed after writing
// (a recording created empty and filled later), and the folder itself moved.
constexpr std::uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_CLOSE_WRITE | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

std::unique_ptr<InotifyFolderWatcher> InotifyFolderWatcher::start(const std::string& folder,
                                                                  std::function<void()> onChange) {
    FileDescriptor descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!descriptor.valid()) {
        g_debug("inotify: %s", std::strerror(errno));
        return nullptr;
    }
    if (inotify_add_watch(descriptor.get(), folder.c_str(), watchedEvents) < 0) {
        g_debug("cannot watch %s: %s", folder.c_str(), std::strerror(errno));
        return nullptr;
    }
    std::unique_ptr<InotifyFolderWatcher> watcher(
        new InotifyFolderWatcher(std::move(descriptor), std::move(onChange)));
    watcher->source_ =
        SourceId(g_unix_fd_add(watcher->descriptor_.get(), G_IO_IN, onReadable, watcher.get()));
    return watcher;
}

InotifyFolderWatcher::InotifyFolderWatcher(FileDescriptor descriptor,
                                           std::function<void()> onChange)
    : descriptor_(std::move(descriptor)), onChange_(std::move(onChange)) {}

void InotifyFolderWatcher::cancel() {
    source_.reset();
    descriptor_.reset();
}

gboolean InotifyFolderWatcher::onReadable(gint fd, GIOCondition, gpointer data) {
    auto* self = static_cast<InotifyFolderWatcher*>(data);
    // One call of the handler per batch: everything queued now is read first.
    alignas(struct inotify_event) char buffer[16 * 1024];
    bool any = false;
    while (true) {
        ssize_t length = read(fd, buffer, sizeof buffer);
        if (length > 0) {
            any = true;
            continue;
        }
        if (length < 0 && errno == EINTR) {
            continue;
        }
        if (length < 0 && errno == EAGAIN) {
            break;
        }
        g_debug("inotify read: %s", length < 0 ? std::strerror(errno) : "end of file");
        self->source_.release();
        if (any) {
            // A copy: the handler may end the watcher.
            auto handler = self->onChange_;
            handler();
        }
        return G_SOURCE_REMOVE;
    }
    if (any) {
        auto handler = self->onChange_;
        handler();
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace hearthmill::gtk
