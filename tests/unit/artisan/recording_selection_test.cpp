#include "artisan/RecordingSelection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hearthmill::test {
namespace {

using platform::FolderEntry;

constexpr double mark = 1000;
constexpr double now = 2000;

TEST(RecordingSelectionTest, KeepsNewRecordingsOldEnoughToSend) {
    struct Case {
        const char* name;
        FolderEntry entry;
        bool taken;
        bool laterRun;
    };
    const Case cases[] = {
        {"new and old enough", {"a.alog", 1500.0}, true, false},
        {"time equal to the mark", {"a.alog", mark}, false, false},
        {"time before the mark", {"a.alog", mark - 1}, false, false},
        {"4.9 s old", {"a.alog", now - 4.9}, false, true},
        {"exactly 5 s old", {"a.alog", now - 5}, true, false},
        {"time in the future", {"a.alog", now + 60}, false, true},
        {"extension in capitals", {"a.ALOG", 1500.0}, true, false},
        {"further extension", {"x.alog.bak", 1500.0}, false, false},
        {"hidden", {".hidden.alog", 1500.0}, false, false},
        {"no extension", {"alog", 1500.0}, false, false},
        {"other extension", {"notes.txt", 1500.0}, false, false},
        {"unreadable time", {"a.alog", std::nullopt}, false, false},
        {"folder named like a recording", {"x.alog", 1500.0, true}, false, false},
    };
    for (const auto& c : cases) {
        auto selection = selectRecordings("/r", {c.entry}, mark, now);
        EXPECT_EQ(selection.recordings.size(), c.taken ? 1u : 0u) << c.name;
        EXPECT_EQ(selection.laterRunNeeded, c.laterRun) << c.name;
    }
}

TEST(RecordingSelectionTest, OldestFirstWithEqualTimesInListingOrder) {
    std::vector<FolderEntry> entries = {
        {"c.alog", 1300.0}, {"b2.alog", 1200.0}, {"a.alog", 1100.0}, {"b1.alog", 1200.0}};
    auto selection = selectRecordings("/r/", entries, mark, now);
    std::vector<std::string> paths;
    for (const auto& recording : selection.recordings) {
        paths.push_back(recording.path);
    }
    EXPECT_EQ(paths,
              (std::vector<std::string>{"/r/a.alog", "/r/b2.alog", "/r/b1.alog", "/r/c.alog"}));
}

}  // namespace
}  // namespace hearthmill::test
