#pragma once

#include <cstdint>
#include <set>

namespace hearthmill {

// Every launch of the server gets a number, so that what belongs to one launch (its chain of
// probes, its exit notice) is told apart from the next one's, and so that the exit of a child
// the shell asked to end is never reported, even when its notice comes after the stop's wait.
class LaunchNumbers {
  public:
    // The number of a new launch, which is the current one from now on.
    std::uint64_t begin();
    std::uint64_t current() const { return current_; }
    bool isCurrent(std::uint64_t launch) const { return launch == current_; }
    // The current launch's child is asked to end: its exit is expected.
    void stopCurrent();
    // Whether the exit of that launch's child came unasked, so the user has to hear of it.
    // Each child ends once: the launch is forgotten afterwards.
    bool exitIsUnasked(std::uint64_t launch);

  private:
    std::uint64_t count_ = 0;
    std::uint64_t current_ = 0;
    std::set<std::uint64_t> stopped_;
};

}  // namespace hearthmill
