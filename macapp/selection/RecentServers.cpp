/*
 * Keeps a short list of distinct addresses, newest first. Nothing is saved here, so a caller that
 * changes the list must store addresses() itself.
 */
#include "selection/RecentServers.h"

#include <algorithm>

#include "selection/AddressEntry.h"

namespace hearthmill {

RecentServers::RecentServers(const std::optional<std::vector<std::optional<std::string>>>& stored) {
    if (!stored) {
        return;
    }
    for (const auto& item : *stored) {
        auto url = item ? addressFromSetting(*item) : std::nullopt;
        if (!url || addresses_.size() == limit) {
            continue;
        }
        // Two spellings of one address are one server.
        std::string address = url->absoluteString();
        if (std::find(addresses_.begin(), addresses_.end(), address) == addresses_.end()) {
            addresses_.push_back(address);
        }
    }
}

void RecentServers::connected(const std::string& address) {
    // Removing first turns a repeat connection into a move to the front; a sixth distinct address
    // makes six entries, and the last is cut.
    remove(address);
    addresses_.insert(addresses_.begin(), address);
    if (addresses_.size() > limit) {
        addresses_.resize(limit);
    }
}

void RecentServers::remove(const std::string& address) {
    std::erase(addresses_, address);
}

}  // namespace hearthmill
