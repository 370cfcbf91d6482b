#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "artisan/RecordingSelection.h"
#include "platform/gtk/GlibMainQueue.h"
#include "platform/gtk/InotifyFolderWatcher.h"
#include "platform/gtk/LocalFolderContents.h"

namespace hearthmill::gtk {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& path) {
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
}

class ArtisanFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/artisan-folder-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs the loop until the handler was called more often than before, or the deadline.
    bool changeSeen(int& calls, int before, double seconds = 5) {
        double deadline = queue.now() + seconds;
        while (calls <= before && queue.now() < deadline) {
            queue.runOnce(deadline);
        }
        return calls > before;
    }

    GlibMainQueue queue;
    InotifyFolderWatching watching;
    fs::path folder;
};

TEST_F(ArtisanFolderTest, EntriesCreatedRemovedAndMovedReachTheHandler) {
    int calls = 0;
    touch(folder / "empty.alog");
    auto watcher = watching.watch(folder, [&] { ++calls; });
    ASSERT_NE(watcher, nullptr);

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    fs::path outside = folder.string() + "-outside";
    const Step steps[] = {
        {"created", [&] { touch(folder / "a.alog"); }},
        {"renamed inside", [&] { fs::rename(folder / "a.alog", folder / "b.alog"); }},
        {"moved out", [&] { fs::rename(folder / "b.alog", outside); }},
        {"moved in", [&] { fs::rename(outside, folder / "c.alog"); }},
        {"deleted", [&] { fs::remove(folder / "c.alog"); }},
        // As the logger may save: the file made empty first, its contents written later.
        {"an existing file written and closed",
         [&] { std::ofstream(folder / "empty.alog") << "recording"; }},
        {"folder itself moved",
         [&] {
             fs::rename(folder, outside);
             fs::rename(outside, folder);
         }},
    };
    for (const auto& step : steps) {
        int before = calls;
        step.change();
        EXPECT_TRUE(changeSeen(calls, before)) << step.name;
    }
}

// A watcher cancelled, or ended without a cancel, hears nothing more, while one that goes on
// on the same folder sees the same change: that change did reach the main loop.
TEST_F(ArtisanFolderTest, CancelledOrEndedWatchersStayQuiet) {
    int cancelledCalls = 0;
    int endedCalls = 0;
    int liveCalls = 0;
    auto cancelled = watching.watch(folder, [&] { ++cancelledCalls; });
    auto ended = watching.watch(folder, [&] { ++endedCalls; });
    auto live = watching.watch(folder, [&] { ++liveCalls; });
    ASSERT_TRUE(cancelled && ended && live);
    cancelled->cancel();
    ended.reset();

    touch(folder / "a.alog");
    ASSERT_TRUE(changeSeen(liveCalls, 0));
    fs::remove(folder / "a.alog");
    ASSERT_TRUE(changeSeen(liveCalls, 1));
    EXPECT_EQ(cancelledCalls, 0);
    EXPECT_EQ(endedCalls, 0);

    cancelled.reset();
    touch(folder / "b.alog");
    ASSERT_TRUE(changeSeen(liveCalls, 2));
    EXPECT_EQ(cancelledCalls, 0) << "ending after the cancel";
}

// More watches than the system lets one user hold at once: each cancelled or ended one gave
// its hold back, so a shell that switches servers all day keeps watching.
TEST_F(ArtisanFolderTest, WatchesCanBeStartedAgainAndAgain) {
    int instances = 0;
    std::ifstream("/proc/sys/fs/inotify/max_user_instances") >> instances;
    const int rounds = std::max(instances, 128) + 100;
    std::vector<std::unique_ptr<platform::FolderWatcher>> cancelled;
    for (int i = 0; i < rounds; ++i) {
        auto watcher = watching.watch(folder, [] {});
        ASSERT_NE(watcher, nullptr) << "cancelled and kept, round " << i;
        watcher->cancel();
        cancelled.push_back(std::move(watcher));
    }
    for (int i = 0; i < rounds; ++i) {
        ASSERT_NE(watching.watch(folder, [] {}), nullptr) << "ended, round " << i;
    }
}

TEST_F(ArtisanFolderTest, WhatCannotBeWatchedGivesNoWatcher) {
    touch(folder / "plain.alog");
    fs::create_directory(folder / "locked");
    chmod((folder / "locked").c_str(), 0);
    EXPECT_EQ(watching.watch(folder / "missing", [] {}), nullptr);
    EXPECT_EQ(watching.watch(folder / "plain.alog", [] {}), nullptr);
    if (geteuid() != 0) {
        EXPECT_EQ(watching.watch(folder / "locked", [] {}), nullptr);
    }
}

// The status-change time of a path itself, as the kernel set it.
double statusChanged(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return static_cast<double>(status.st_ctim.tv_sec) +
           static_cast<double>(status.st_ctim.tv_nsec) / 1e9;
}

void setModified(const fs::path& path, time_t seconds, long nanoseconds = 0) {
    timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST_F(ArtisanFolderTest, ListingTellsEachEntryAsItIsItselfAndRemovalSparesFolders) {
    std::ofstream(folder / "a.alog") << "recording";
    touch(folder / "empty.alog");
    fs::create_directory(folder / "x.alog");
    fs::create_symlink(folder / "a.alog", folder / "link.alog");
    fs::create_symlink(folder / "x.alog", folder / "folder link.alog");
    fs::create_symlink(folder / "nowhere", folder / "dangling.alog");
    ASSERT_EQ(mkfifo((folder / "pipe.alog").c_str(), 0600), 0);
    setModified(folder / "a.alog", 1'700'000'000, 250'000'000);
    setModified(folder / "link.alog", 1'600'000'000);

    LocalFolderContents contents;
    auto entries = contents.list(folder);
    ASSERT_TRUE(entries);
    std::map<std::string, platform::FolderEntry> byName;
    for (const auto& entry : *entries) {
        byName[entry.name] = entry;
    }
    ASSERT_EQ(byName.size(), 7u) << "no . or ..";
    struct Case {
        const char* name;
        bool regularFile;
        bool empty;
    };
    const Case cases[] = {
        {"a.alog", true, false},
        {"empty.alog", true, true},
        {"x.alog", false, false},
        {"link.alog", false, false},
        {"folder link.alog", false, false},
        {"dangling.alog", false, false},
        {"pipe.alog", false, false},
    };
    for (const auto& c : cases) {
        const auto& entry = byName[c.name];
        EXPECT_EQ(entry.regularFile, c.regularFile) << c.name;
        EXPECT_EQ(entry.empty, c.empty) << c.name;
        EXPECT_TRUE(entry.modified) << c.name;
        EXPECT_EQ(entry.statusChanged, statusChanged(folder / c.name)) << c.name;
    }
    EXPECT_EQ(byName["a.alog"].modified, 1'700'000'000.25);
    EXPECT_EQ(byName["link.alog"].modified, 1'600'000'000) << "the link's own time";
    EXPECT_FALSE(contents.list(folder / "a.alog")) << "a file is no folder";
    EXPECT_FALSE(contents.list(folder / "missing"));

    EXPECT_FALSE(contents.removeFileOrLink(folder / "x.alog"));
    EXPECT_TRUE(fs::is_directory(folder / "x.alog"));
    EXPECT_TRUE(contents.removeFileOrLink(folder / "link.alog"));
    EXPECT_FALSE(fs::is_symlink(folder / "link.alog"));
    EXPECT_TRUE(fs::exists(folder / "a.alog")) << "the link's target stays";
    EXPECT_FALSE(contents.removeFileOrLink(folder / "missing"));
}

// What a run would send from a folder as bad luck and a hostile neighbour leave it.
TEST_F(ArtisanFolderTest, OnlyRegularNonEmptyFilesOfTheFolderAreRecordings) {
    fs::path outside = folder.string() + "-outside";
    fs::create_directory(outside);
    std::ofstream(outside / "id_rsa") << "secret";
    std::ofstream(outside / "kept.alog") << "roast";
    // Written long before the mark, then copied in with its time kept, as cp -p does.
    setModified(outside / "kept.alog", 1'000'000'000);
    fs::copy_file(outside / "kept.alog", folder / "copied.alog");
    setModified(folder / "copied.alog", 1'000'000'000);

    std::ofstream(folder / "plain.alog") << "roast";
    touch(folder / "empty.alog");
    fs::create_symlink(outside / "id_rsa", folder / "stolen.alog");
    fs::create_symlink("/proc/self/environ", folder / "environ.alog");
    fs::create_symlink("/dev/zero", folder / "zero.alog");
    ASSERT_EQ(mkfifo((folder / "pipe.alog").c_str(), 0600), 0);

    LocalFolderContents contents;
    auto entries = contents.list(folder);
    ASSERT_TRUE(entries);
    double mark = 1'500'000'000;
    // Seen a minute later, when every file here is old enough to send.
    auto selection = selectRecordings(folder, *entries, mark, contents.currentTime() + 60);
    std::vector<std::string> names;
    for (const auto& recording : selection.recordings) {
        names.push_back(fs::path(recording.path).filename());
        EXPECT_EQ(recording.modified, statusChanged(recording.path)) << recording.path;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"copied.alog", "plain.alog"}));
    fs::remove_all(outside);
}

}  // namespace
}  // namespace hearthmill::gtk
