#pragma once

#include <string>
#include <vector>

#include "platform/FolderContents.h"

namespace hearthmill {

// A recording to send: its path and its time in seconds since 1970, the later of its
// modification and status-change times, which the mark is compared with and moved to.
struct Recording {
    std::string path;
    double modified = 0;
};

struct RecordingSelection {
    // Oldest first; equal times keep the listing order.
    std::vector<Recording> recordings;
    // A recording was too young to send now.
    bool laterRunNeeded = false;
};

// A recording younger than this is still being written.
constexpr double minimumRecordingAge = 5;

// The recordings of a listing that are new after the mark and old enough to send: regular,
// non-empty files of the folder itself named like recordings. Their time is the later of the
// modification and status-change times (0 when neither can be read), so a recording copied in
// with its old modification time kept, or written while the clock stood earlier, still counts
// as new; a repeat costs the server nothing. An empty one is still being written and waits,
// without a later run of its own once it is old enough: writing it sets its time again.
RecordingSelection selectRecordings(const std::string& folder,
                                    const std::vector<platform::FolderEntry>& entries, double mark,
                                    double now);

}  // namespace hearthmill
