#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace hearthmill {

// The servers the address dialog offers: the last ones connected to, most recent first, each
// as its address's text, no two alike.
class RecentServers {
  public:
    static constexpr std::size_t limit = 5;

    RecentServers() = default;
    // From the stored list (none when the value is no list, none for an item that is no text).
    // Outside input: anything that is not a server address is left out, and the list is cut to
    // its limit.
    explicit RecentServers(const std::optional<std::vector<std::optional<std::string>>>& stored);

    // The server connected to goes first; it is not kept twice, and the oldest drops off.
    void connected(const std::string& address);
    void remove(const std::string& address);

    const std::vector<std::string>& addresses() const { return addresses_; }

  private:
    std::vector<std::string> addresses_;
};

}  // namespace hearthmill
