#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "artisan/RecordingSelection.h"
#include "platform/gtk/GlibMainQueue.h"
#include "platform/gtk/InotifyFolderWatcher.h"
#include "platform/gtk/LocalFolderContents.h"

namespace hearthmill::gtk {
namespace {

namespace fs = std::filesystem;

// The inotify descriptors among the process's open ones.
int openDescriptors() {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) == "anon_inode:inotify") {
            ++count;
        }
    }
    return count;
}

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

TEST_F(ArtisanFolderTest, CancelledWatcherClosesItsDescriptorAndStaysQuiet) {
    int before = openDescriptors();
    int calls = 0;
    auto watcher = watching.watch(folder, [&] { ++calls; });
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(openDescriptors(), before + 1) << "one inotify descriptor";
    watcher->cancel();
    EXPECT_EQ(openDescriptors(), before);
    touch(folder / "a.alog");
    EXPECT_FALSE(changeSeen(calls, 0, 0.3));
    watcher.reset();
    EXPECT_EQ(openDescriptors(), before);

    // Ending without cancel closes it too.
    watcher = watching.watch(folder, [] {});
    watcher.reset();
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(ArtisanFolderTest, WhatCannotBeWatchedGivesNoWatcherAndNoDescriptor) {
    touch(folder / "plain.alog");
    fs::create_directory(folder / "locked");
    chmod((folder / "locked").c_str(), 0);
    int before = openDescriptors();
    EXPECT_EQ(watching.watch(folder / "missing", [] {}), nullptr);
    EXPECT_EQ(watching.watch(folder / "plain.alog", [] {}), nullptr);
    if (geteuid() != 0) {
        EXPECT_EQ(watching.watch(folder / "locked", [] {}), nullptr);
    }
    EXPECT_EQ(openDescriptors(), before);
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
