/*
 * Checks LocalFileSystem on real files, links and folders below a temporary folder that each test
 * gets anew. The first test compares its answers for a table of prepared entries; the second makes
 * folders and files through it and reads them back, failures included.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gtk/LocalFileSystem.h"

namespace hearthmill::gtk {
namespace {

namespace fs = std::filesystem;

class LocalFileSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_autofree gchar* made = g_dir_make_tmp("hearthmill-files-XXXXXX", nullptr);
        ASSERT_NE(made, nullptr);
        folder = made;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string folder;
    LocalFileSystem files;
};

TEST_F(LocalFileSystemTest, TellsWhatExistsAndWhatCanBeRun) {
    std::ofstream(folder + "/program") << "#!/bin/sh\n";
    fs::permissions(folder + "/program", fs::perms::owner_all);
    std::ofstream(folder + "/text") << "text";
    fs::permissions(folder + "/text", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directory(folder + "/folder");
    // A virtual environment's interpreter is a link like this one.
    fs::create_symlink(folder + "/program", folder + "/link");
    fs::create_symlink(folder + "/missing", folder + "/dangling");
    // Links count as what they point to, so a dangling one does not exist. A folder usually
    // carries the execute bits too, yet it must not pass as an executable file.
    struct Case {
        const char* name;
        bool exists;
        bool executable;
    } cases[] = {
        {"program", true, true}, {"link", true, true},       {"text", true, false},
        {"folder", true, false}, {"dangling", false, false}, {"missing", false, false},
    };
    for (const auto& c : cases) {
        std::string path = folder + "/" + c.name;
        EXPECT_EQ(files.exists(path), c.exists) << c.name;
        EXPECT_EQ(files.isExecutableFile(path), c.executable) << c.name;
    }
}

TEST_F(LocalFileSystemTest, MakesFoldersAndEmptyFilesAndReadsWholeFiles) {
    std::string nested = folder + "/a/b/c";
    EXPECT_TRUE(files.createDirectories(nested));
    // The second call finds the folders in place and must still report success.
    EXPECT_TRUE(files.createDirectories(nested));
    EXPECT_TRUE(fs::is_directory(nested));
    std::ofstream(folder + "/blocker") << "x";
    EXPECT_FALSE(files.createDirectories(folder + "/blocker/below"));

    // The length is given because a plain C string would end at the zero byte: 4 letters, the
    // zero, 8 characters and the newline make 14.
    std::string data("line\0with nul\n", 14);
    std::ofstream(nested + "/data", std::ios::binary) << data;
    EXPECT_EQ(files.readFile(nested + "/data"), data);
    // The file already holds data, so this call has to empty it and not merely leave it existing.
    EXPECT_TRUE(files.createEmptyFile(nested + "/data"));
    EXPECT_EQ(files.readFile(nested + "/data"), "");
    EXPECT_FALSE(files.createEmptyFile(folder + "/missing/file"));

    // A file that cannot be read gives nullopt, unlike the empty string of an empty file above. A
    // folder counts as unreadable.
    EXPECT_EQ(files.readFile(folder + "/missing"), std::nullopt);
    EXPECT_EQ(files.readFile(nested), std::nullopt);
}

}  // namespace
}  // namespace hearthmill::gtk
