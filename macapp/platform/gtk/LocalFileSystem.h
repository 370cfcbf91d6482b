/*
 * Implements the platform's file system interface on local paths, with no data members of its own.
 */
#pragma once

#include "platform/FileSystem.h"

namespace hearthmill::gtk {

// The local file system; symbolic links are followed.
class LocalFileSystem : public platform::FileSystem {
  public:
    bool exists(const std::string& path) const override;
    bool isExecutableFile(const std::string& path) const override;
    bool createDirectories(const std::string& path) override;
    // Creates the folder if it is missing, so asking can change the disk.
    bool isUsableFolder(const std::string& path) override;
    bool createEmptyFile(const std::string& path) override;
    std::optional<std::string> readFile(const std::string& path) const override;
    // None when the path cannot be opened or is not a regular file.
    std::optional<std::string> readFileEnd(const std::string& path,
                                           std::size_t maxBytes) const override;
};

}  // namespace hearthmill::gtk
