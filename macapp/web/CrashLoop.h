#pragma once

#include <cstddef>
#include <deque>

namespace hearthmill {

// Whether the web process behind a page keeps ending: a page that ends it this often within
// this time ends it at every load, and bringing it back again would only repeat the crash.
class CrashLoop {
  public:
    static constexpr std::size_t endsThatStop = 3;
    static constexpr double windowSeconds = 60;

    // Counts an end at now (never before the last one); true when it is the last of
    // endsThatStop within windowSeconds. The count then starts again, so a page the user picks
    // next gets its own tries.
    bool countEnd(double now);

  private:
    // The recent ends, oldest first.
    std::deque<double> ends_;
};

}  // namespace hearthmill
