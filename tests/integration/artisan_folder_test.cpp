#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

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

TEST_F(ArtisanFolderTest, ListingGivesTimesAndFoldersAndRemovalSparesFolders) {
    touch(folder / "a.alog");
    fs::create_directory(folder / "x.alog");
    fs::create_symlink(folder / "a.alog", folder / "link.alog");
    fs::create_symlink(folder / "nowhere", folder / "dangling.alog");
    timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 250'000'000}};
    utimensat(AT_FDCWD, (folder / "a.alog").c_str(), times, 0);

    LocalFolderContents contents;
    auto entries = contents.list(folder);
    ASSERT_TRUE(entries);
    std::map<std::string, platform::FolderEntry> byName;
    for (const auto& entry : *entries) {
        byName[entry.name] = entry;
    }
    ASSERT_EQ(byName.size(), 4u) << "no . or ..";
    EXPECT_EQ(byName["a.alog"].modified, 1'700'000'000.25);
    EXPECT_FALSE(byName["a.alog"].isFolder);
    EXPECT_TRUE(byName["x.alog"].isFolder);
    EXPECT_EQ(byName["link.alog"].modified, 1'700'000'000.25) << "a link has its target's time";
    EXPECT_FALSE(byName["dangling.alog"].modified);
    EXPECT_FALSE(contents.list(folder / "a.alog")) << "a file is no folder";
    EXPECT_FALSE(contents.list(folder / "missing"));

    EXPECT_FALSE(contents.removeFileOrLink(folder / "x.alog"));
    EXPECT_TRUE(fs::is_directory(folder / "x.alog"));
    EXPECT_TRUE(contents.removeFileOrLink(folder / "link.alog"));
    EXPECT_FALSE(fs::is_symlink(folder / "link.alog"));
    EXPECT_TRUE(fs::exists(folder / "a.alog")) << "the link's target stays";
    EXPECT_FALSE(contents.removeFileOrLink(folder / "missing"));
}

}  // namespace
}  // namespace hearthmill::gtk
