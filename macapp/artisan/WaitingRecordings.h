#pragma once

#include <cstddef>
#include <optional>

namespace hearthmill {

// When the user is told that recordings are not reaching a server: once they have waited
// `patience` seconds since the first attempt that failed, then again at most once an hour
// while they still wait. The times are the main queue's.
class WaitingRecordings {
  public:
    static constexpr double defaultPatience = 600;
    static constexpr double noticeInterval = 3600;

    explicit WaitingRecordings(double patience = defaultPatience) : patience_(patience) {}

    // A chain stopped short at now, with this many recordings of its list not sent.
    void chainStopped(double now, std::size_t unsent);
    // Nothing waits any more (a chain sent its whole list, or a run found nothing to send).
    // Returns whether a notice is out that should be taken back.
    bool nothingWaits();
    // When the next notice is due; none while nothing waits.
    std::optional<double> noticeDue() const;
    void noticePosted(double now);

    // How many recordings the last chain that stopped left unsent.
    std::size_t count() const { return unsent_; }

  private:
    double patience_;
    // Since when recordings wait; none while nothing does.
    std::optional<double> firstFailure_;
    std::size_t unsent_ = 0;
    // The last notice, kept after the recordings were sent: the hour holds across episodes.
    std::optional<double> lastNotice_;
    bool noticeOut_ = false;
};

}  // namespace hearthmill
