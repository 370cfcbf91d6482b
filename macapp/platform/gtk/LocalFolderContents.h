#pragma once

#include "platform/FolderContents.h"

namespace hearthmill::gtk {

// Folder listings and removals on the local file system.
class LocalFolderContents : public platform::FolderContents {
  public:
    std::optional<std::vector<platform::FolderEntry>> list(
        const std::string& folder) const override;
    bool removeFileOrLink(const std::string& path) override;
    double currentTime() const override;
};

}  // namespace hearthmill::gtk
