#pragma once

#include <map>
#include <string>
#include <vector>

#include "doubles/EventLog.h"
#include "doubles/FakeMainQueue.h"
#include "platform/FolderContents.h"

namespace hearthmill::test {

// Folder listings from a map; a folder not in it cannot be listed. Its clock is the virtual
// clock moved to a wall-clock epoch. Logs "folder.list <folder>" and "folder.remove <path>".
class FakeFolderContents final : public platform::FolderContents {
  public:
    // The wall-clock time when the virtual clock reads 0.
    static constexpr double epoch = 1'700'000'000;

    FakeFolderContents(EventLog& log, FakeMainQueue& queue) : log_(log), queue_(queue) {}

    std::optional<std::vector<platform::FolderEntry>> list(
        const std::string& folder) const override;
    bool removeFileOrLink(const std::string& path) override;
    double currentTime() const override { return epoch + queue_.now(); }

    std::map<std::string, std::vector<platform::FolderEntry>> folders;
    // Paths that hold a file or link a removal takes away.
    std::map<std::string, bool> removable;
    std::vector<std::string> removed;

  private:
    EventLog& log_;
    FakeMainQueue& queue_;
};

}  // namespace hearthmill::test
