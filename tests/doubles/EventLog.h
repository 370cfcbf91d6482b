#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace hearthmill::test {

// The calls of all doubles in the order they happened, each as one short line such as
// "defaults.set serverURL=http://host:8765" or "child.terminate".
class EventLog {
  public:
    void record(std::string event) { events_.push_back(std::move(event)); }
    const std::vector<std::string>& all() const { return events_; }
    void clear() { events_.clear(); }

    // The events that begin with one of the prefixes, in order.
    std::vector<std::string> startingWith(std::initializer_list<std::string_view> prefixes) const {
        std::vector<std::string> kept;
        for (const auto& event : events_) {
            for (auto prefix : prefixes) {
                if (std::string_view(event).starts_with(prefix)) {
                    kept.push_back(event);
                    break;
                }
            }
        }
        return kept;
    }

    bool contains(const std::string& event) const {
        return std::find(events_.begin(), events_.end(), event) != events_.end();
    }

  private:
    std::vector<std::string> events_;
};

}  // namespace hearthmill::test
