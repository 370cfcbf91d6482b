#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "doubles/EventLog.h"
#include "platform/FileSystem.h"

namespace hearthmill::test {

// Files (path to content) and folders in memory, with an executable flag per path. Logs
// "files.createDirectories <path>" and "files.createEmptyFile <path>".
class FakeFileSystem final : public platform::FileSystem {
  public:
    explicit FakeFileSystem(EventLog& log) : log_(log) {}

    bool exists(const std::string& path) const override {
        return files.contains(path) || folders.contains(path);
    }
    bool isExecutableFile(const std::string& path) const override {
        return files.contains(path) && executables.contains(path);
    }
    bool createDirectories(const std::string& path) override;
    bool isUsableFolder(const std::string& path) override {
        return !unusableFolders.contains(path);
    }
    bool createEmptyFile(const std::string& path) override;
    std::optional<std::string> readFile(const std::string& path) const override;
    std::optional<std::string> readFileEnd(const std::string& path,
                                           std::size_t maxBytes) const override;

    void addFile(const std::string& path, const std::string& content = "") {
        files[path] = content;
    }
    void addExecutable(const std::string& path) {
        files[path] = "";
        executables.insert(path);
    }

    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    std::set<std::string> executables;
    // Files that createEmptyFile cannot empty or create.
    std::set<std::string> unwritable;
    // Folders that stand for a file in the way or a folder without write access.
    std::set<std::string> unusableFolders;
    // Every path given to createDirectories, in order.
    std::vector<std::string> createdDirectories;

  private:
    EventLog& log_;
};

}  // namespace hearthmill::test
