#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace hearthmill::platform {

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    virtual bool exists(const std::string& path) const = 0;
    // A regular file the current user may execute.
    virtual bool isExecutableFile(const std::string& path) const = 0;
    // Makes the folder and its missing parents; an existing folder is no error.
    virtual bool createDirectories(const std::string& path) = 0;
    // Makes the folder when it is missing; true when it is a folder the user can write to.
    virtual bool isUsableFolder(const std::string& path) = 0;
    // Creates the file empty, emptying an existing one.
    virtual bool createEmptyFile(const std::string& path) = 0;
    virtual std::optional<std::string> readFile(const std::string& path) const = 0;
    // The last maxBytes bytes of the file, or all of it when it is shorter.
    virtual std::optional<std::string> readFileEnd(const std::string& path,
                                                   std::size_t maxBytes) const = 0;
};

}  // namespace hearthmill::platform
