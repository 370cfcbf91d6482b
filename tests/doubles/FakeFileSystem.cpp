/*
 * Keeps created folders and file contents in the in-memory containers, so that later existence
 * checks and reads see them.
 */
#include "doubles/FakeFileSystem.h"

namespace hearthmill::test {

bool FakeFileSystem::createDirectories(const std::string& path) {
    createdDirectories.push_back(path);
    log_.record("files.createDirectories " + path);
    // Adds the path, then cuts at the last slash for each parent: "/a/b" adds "/a/b" and "/a". The
    // slash at position 0 ends the loop, so "/" is not added.
    for (auto end = path.size(); end != std::string::npos && end > 0;
         end = path.rfind('/', end - 1)) {
        folders.insert(path.substr(0, end));
    }
    return true;
}

bool FakeFileSystem::createEmptyFile(const std::string& path) {
    log_.record("files.createEmptyFile " + path);
    if (unwritable.contains(path)) {
        return false;
    }
    files[path] = "";
    return true;
}

std::optional<std::string> FakeFileSystem::readFile(const std::string& path) const {
    auto found = files.find(path);
    if (found == files.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> FakeFileSystem::readFileEnd(const std::string& path,
                                                       std::size_t maxBytes) const {
    auto content = readFile(path);
    // Keeps the tail: "abcdef" with a limit of 4 loses 2 bytes and gives "cdef".
    if (content && content->size() > maxBytes) {
        content->erase(0, content->size() - maxBytes);
    }
    return content;
}

}  // namespace hearthmill::test
