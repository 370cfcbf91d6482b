#pragma once

#include <cstdint>
#include <optional>

namespace hearthmill {

// The dialogs of the page load shown: a dialog that comes soon after the page's previous one
// ended, or while one is still open, is part of a series, and the user may turn the rest of
// this page load's dialogs off. The counts start again with each page load.
class PageDialogLimit {
  public:
    // How soon after the previous dialog's end a dialog belongs to the same series.
    static constexpr double successiveSeconds = 3;

    // Whether the user turned this page load's dialogs off.
    bool blocked() const { return blocked_; }
    // Whether a dialog that opens at now is part of a series.
    bool successive(double now) const;
    // Counts a dialog that opens; gives the page load it belongs to, for ended.
    std::uint64_t opened();
    // Counts the end at now of a dialog of that page load, which turns the rest off when the
    // user asked for it; a dialog of an earlier page load changes nothing.
    void ended(std::uint64_t load, double now, bool turnOff);
    // A new page load: none of the earlier one's dialogs count.
    void newPageLoad();

  private:
    std::uint64_t load_ = 0;
    int open_ = 0;
    std::optional<double> lastEnd_;
    bool blocked_ = false;
};

}  // namespace hearthmill
