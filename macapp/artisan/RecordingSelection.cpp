/*
 * Turns one folder listing into the list an upload chain sends. An entry must be a regular file
 * with a recording's name, newer than the mark, old enough and not empty. What passes is sorted by
 * time, because the chain raises the mark as it goes and would otherwise skip older recordings
 * after a stop.
 */
#include "artisan/RecordingSelection.h"

#include <algorithm>
#include <cctype>

namespace hearthmill {

namespace {

// The extension is compared in lower case, so "a.ALOG" passes, while hidden files such as ".alog"
// do not.
bool isRecordingName(const std::string& name) {
    if (name.empty() || name.front() == '.') {
        return false;
    }
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "alog";
}

double recordingTime(const platform::FolderEntry& entry) {
    return std::max(entry.modified.value_or(0), entry.statusChanged.value_or(0));
}

}  // namespace

RecordingSelection selectRecordings(const std::string& folder,
                                    const std::vector<platform::FolderEntry>& entries, double mark,
                                    double now) {
    RecordingSelection selection;
    std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    for (const auto& entry : entries) {
        // A link could hand the server any file of the user's, a pipe would hold the request
        // up, and a folder has nothing to send.
        if (!entry.regularFile || !isRecordingName(entry.name)) {
            continue;
        }
        double time = recordingTime(entry);
        // A time equal to the mark counts as already sent.
        if (time <= mark) {
            continue;
        }
        // With now 103 and time 100 the age is 3, below 5, so the file waits; a time ahead of now
        // gives a negative age and waits too.
        if (now - time < minimumRecordingAge) {
            selection.laterRunNeeded = true;
            continue;
        }
        if (entry.empty) {
            continue;
        }
        selection.recordings.push_back({prefix + entry.name, time});
    }
    std::stable_sort(
        selection.recordings.begin(), selection.recordings.end(),
        [](const Recording& a, const Recording& b) { return a.modified < b.modified; });
    return selection;
}

}  // namespace hearthmill
