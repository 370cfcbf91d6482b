/*
 * Checks gtk::openFileBody on real files in a temporary folder made for each test. A test makes
 * its entries, opens one, changes the file behind the open stream where that matters, and drains
 * the stream through readAll. The length is settled at opening: bytes added later are not
 * delivered, and bytes missing later turn into a read error instead of an early end.
 */
#include "platform/gtk/FileBodyStream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace hearthmill::test {
namespace {

namespace fs = std::filesystem;

class FileBodyStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/file-body-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path write(const std::string& name, const std::string& text) {
        fs::path path = folder / name;
        // The unnamed stream closes at the end of this statement, so the bytes are in the file
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Everything the stream gives, and the error that ended it, if any.
    static std::string readAll(GInputStream* stream, std::string& error) {
        std::string text;
        // Ten bytes need at least three reads through this buffer. Text gathered before a failing
        // read is still returned, next to the error.
        char buffer[4];
        for (;;) {
            g_autoptr(GError) failure = nullptr;
            gssize got = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, &failure);
            if (got < 0) {
                error = failure->message;
                return text;
            }
            if (got == 0) {
                return text;
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }

    fs::path folder;
};

TEST_F(FileBodyStreamTest, GivesTheLengthTheFileHadWhenOpened) {
    fs::path path = write("r.alog", "0123456789");
    auto body = gtk::openFileBody(path, nullptr);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->length, 10);
    std::ofstream(path, std::ios::app) << "more";
    std::string error;
    EXPECT_EQ(readAll(body->stream.get(), error), "0123456789");
    EXPECT_EQ(error, "");
}

TEST_F(FileBodyStreamTest, AFileCutShortFailsTheReadInsteadOfEndingEarly) {
    fs::path path = write("r.alog", "0123456789");
    auto body = gtk::openFileBody(path, nullptr);
    ASSERT_TRUE(body);
    // Six of the ten promised bytes remain, so readAll must collect 012345 and then meet a
    // failure, not a zero-byte end.
    fs::resize_file(path, 6);
    std::string error;
    EXPECT_EQ(readAll(body->stream.get(), error), "012345");
    EXPECT_NE(error, "");
}

// Nobody writes to the pipe, so a plain blocking open for reading would wait forever and hang the
// test.
TEST_F(FileBodyStreamTest, OnlyARegularFileIsOpenedAndAPipeDoesNotHoldItUp) {
    fs::path pipe = folder / "pipe.alog";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory(folder / "folder.alog");
    // A link is never followed, not even to a regular file.
    fs::create_symlink(write("id_rsa", "secret"), folder / "stolen.alog");
    fs::create_symlink(pipe, folder / "pipe link.alog");
    fs::create_symlink("/dev/zero", folder / "zero.alog");
    for (const fs::path& path :
         {pipe, folder / "folder.alog", folder / "missing.alog", folder / "stolen.alog",
          folder / "pipe link.alog", fs::path("/dev/zero"), folder / "zero.alog"}) {
        SCOPED_TRACE(path.filename().string());
        g_autoptr(GError) error = nullptr;
        EXPECT_FALSE(gtk::openFileBody(path, &error));
        EXPECT_NE(error, nullptr);
    }
}

}  // namespace
}  // namespace hearthmill::test
