/*
 * Answers listings and removals from maps that the test fills, logging each request before the
 * lookup, so failed ones are logged too.
 */
#include "doubles/FakeFolderContents.h"

namespace hearthmill::test {

std::optional<std::vector<platform::FolderEntry>> FakeFolderContents::list(
    const std::string& folder) const {
    log_.record("folder.list " + folder);
    auto found = folders.find(folder);
    if (found == folders.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool FakeFolderContents::removeFileOrLink(const std::string& path) {
    log_.record("folder.remove " + path);
    removed.push_back(path);
    auto found = removable.find(path);
    // The entry stays in the map, so removing the same path again succeeds again.
    return found != removable.end() && found->second;
}

}  // namespace hearthmill::test
