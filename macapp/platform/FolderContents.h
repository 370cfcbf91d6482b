#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hearthmill::platform {

// One entry of a folder as it is itself: a link is a link, whatever it points to.
struct FolderEntry {
    std::string name;
    // The content modification time in seconds since 1970, none when it cannot be read.
    std::optional<double> modified;
    // A regular file: not a link, folder, pipe, device or socket.
    bool regularFile = true;
    // A regular file without a byte in it.
    bool empty = false;
    // The status change time in seconds since 1970, none when it cannot be read. Copying or
    // moving a file into the folder sets it, even when the modification time was kept.
    std::optional<double> statusChanged;
};

// The entries of a folder, and removing a single one.
class FolderContents {
  public:
    virtual ~FolderContents() = default;
    // The folder's direct entries in the platform's order (without "." and ".."), or none when
    // it cannot be listed. Links are not followed.
    virtual std::optional<std::vector<FolderEntry>> list(const std::string& folder) const = 0;
    // Removes a file or a symbolic link (never following it); a folder is never removed. False
    // when nothing was removed.
    virtual bool removeFileOrLink(const std::string& path) = 0;
    // The wall-clock time in seconds since 1970, the clock file times are written with.
    virtual double currentTime() const = 0;
};

}  // namespace hearthmill::platform
