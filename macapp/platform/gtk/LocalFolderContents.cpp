// Lists a folder's entries with their times, removes single files or links, and tells the current
// time. Entry times and the clock are both seconds since the Unix epoch as doubles, so a caller
// can subtract one from the other to get an age.
#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/LocalFolderContents.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace hearthmill::gtk {

namespace {

struct DirClose {
    void operator()(DIR* dir) const { closedir(dir); }
};

// 5 s and 250000000 ns give 5.25.
double seconds(const timespec& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

}  // namespace

std::optional<std::vector<platform::FolderEntry>> LocalFolderContents::list(
    const std::string& folder) const {
    std::unique_ptr<DIR, DirClose> dir(opendir(folder.c_str()));
    if (!dir) {
        g_debug("cannot list %s: %s", folder.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    std::vector<platform::FolderEntry> entries;
    // The descriptor belongs to dir and is closed with it, so it is not closed separately.
    int descriptor = dirfd(dir.get());
    while (dirent* entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        platform::FolderEntry item{.name = std::move(name), .regularFile = false};
        // The entry itself: a link says nothing of its target, which may lie anywhere.
        struct stat status {};
        // An entry that vanished since readdir, or cannot be examined, is still listed, by name
        // and as no regular file.
        if (fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            item.modified = seconds(status.st_mtim);
            item.statusChanged = seconds(status.st_ctim);
            item.regularFile = S_ISREG(status.st_mode);
            item.empty = item.regularFile && status.st_size == 0;
        }
        entries.push_back(std::move(item));
    }
    return entries;
}

bool LocalFolderContents::removeFileOrLink(const std::string& path) {
    struct stat status {};
    // Folders are refused, but a link to a folder is not: lstat sees the link, and unlink removes
    // it and leaves its target.
    if (lstat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) {
        return false;
    }
    return unlink(path.c_str()) == 0;
}

double LocalFolderContents::currentTime() const {
    return static_cast<double>(g_get_real_time()) / 1e6;
}

}  // namespace hearthmill::gtk
