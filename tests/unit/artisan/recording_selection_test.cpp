/*
 * Checks which entries of a folder listing selectRecordings picks for upload, and in what order.
 * It gets the listing, a mark and the current time as plain numbers, so no clock or file system is
 * involved. An entry counts when its time is later than the mark and at least 5 s back; a younger
 * one is left out but sets laterRunNeeded, which asks the caller to look again.
 */
#include "artisan/RecordingSelection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace hearthmill::test {
namespace {

using platform::FolderEntry;

// The two times leave a wide window: with now at 2000, a file must be later than 1000 and no later
// than 1995 to be taken.
constexpr double mark = 1000;
constexpr double now = 2000;

// A regular, non-empty file with these times.
FolderEntry file(const char* name, std::optional<double> modified,
                 std::optional<double> statusChanged = std::nullopt) {
    return {.name = name, .modified = modified, .statusChanged = statusChanged};
}

// Stands for whatever is not a regular file. Its status time equals its modification time, so the
// file kind alone decides the outcome.
FolderEntry other(const char* name, double time) {
    return {.name = name, .modified = time, .regularFile = false, .statusChanged = time};
}

FolderEntry empty(const char* name, double time) {
    return {.name = name, .modified = time, .empty = true, .statusChanged = time};
}

TEST(RecordingSelectionTest, KeepsNewRecordingsOldEnoughToSend) {
    struct Case {
        const char* name;
        FolderEntry entry;
        std::optional<double> taken;
        bool laterRun;
    };
    // The time that counts is the later of the two given. Modified at 500 and status changed at
    // 1500 gives 1500, which is past the mark; 1500 and 1200 also gives 1500. An empty file asks
    // for a later run just while it is young, so an old empty one cannot cause endless runs.
    const Case cases[] = {
        {"new and old enough", file("a.alog", 1500.0), 1500.0, false},
        {"time equal to the mark", file("a.alog", mark), std::nullopt, false},
        {"time before the mark", file("a.alog", mark - 1), std::nullopt, false},
        {"4.9 s old", file("a.alog", now - 4.9), std::nullopt, true},
        {"exactly 5 s old", file("a.alog", now - 5), now - 5, false},
        {"time in the future", file("a.alog", now + 60), std::nullopt, true},
        {"extension in capitals", file("a.ALOG", 1500.0), 1500.0, false},
        {"further extension", file("x.alog.bak", 1500.0), std::nullopt, false},
        {"hidden", file(".hidden.alog", 1500.0), std::nullopt, false},
        {"no extension", file("alog", 1500.0), std::nullopt, false},
        {"other extension", file("notes.txt", 1500.0), std::nullopt, false},
        {"unreadable times", file("a.alog", std::nullopt), std::nullopt, false},
        // Copied in with its modification time kept: the copy's own time counts.
        {"modified before the mark, copied in after", file("a.alog", mark - 500, 1500.0), 1500.0,
         false},
        {"modified before the mark, copied in just now", file("a.alog", mark - 500, now - 1),
         std::nullopt, true},
        {"status changed before the modification", file("a.alog", 1500.0, 1200.0), 1500.0, false},
        {"both before the mark", file("a.alog", mark - 2, mark - 1), std::nullopt, false},
        {"only the status time readable", file("a.alog", std::nullopt, 1500.0), 1500.0, false},
        {"link, folder, pipe or device", other("x.alog", 1500.0), std::nullopt, false},
        {"young link", other("x.alog", now - 1), std::nullopt, false},
        {"empty: still being written", empty("a.alog", 1500.0), std::nullopt, false},
        {"empty and young", empty("a.alog", now - 1), std::nullopt, true},
    };
    for (const auto& c : cases) {
        auto selection = selectRecordings("/r", {c.entry}, mark, now);
        // An assertion that ends the test, because the next step reads recordings[0].
        ASSERT_EQ(selection.recordings.size(), c.taken ? 1u : 0u) << c.name;
        if (c.taken) {
            EXPECT_EQ(selection.recordings[0].modified, *c.taken) << c.name;
        }
        EXPECT_EQ(selection.laterRunNeeded, c.laterRun) << c.name;
    }
}

TEST(RecordingSelectionTest, OldestFirstWithEqualTimesInListingOrder) {
    // The times that count are 1300, 1200, 1100 and 1200, as the status time of a.alog beats its
    // 1000.5. The two at 1200 stay as listed, b2 before b1, where a sort by name would swap them.
    // The folder's trailing slash must not be doubled in the paths.
    std::vector<FolderEntry> entries = {file("c.alog", 1300.0), file("b2.alog", 1200.0),
                                        file("a.alog", 1000.5, 1100.0), file("b1.alog", 1200.0)};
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
