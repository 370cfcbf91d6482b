#pragma once

#include <string>
#include <vector>

#include "platform/FolderContents.h"

namespace hearthmill {

// A recording to send: its path and its modification time in seconds since 1970.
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

// The recordings of a listing that are new after the mark and old enough to send.
RecordingSelection selectRecordings(const std::string& folder,
                                    const std::vector<platform::FolderEntry>& entries, double mark,
                                    double now);

}  // namespace hearthmill
