/*
 * Checks how DesktopArtisanProgram reports whether a command could be started, and how it reads
 * the notice delay from the environment. The start test writes small script files into a temporary
 * folder, opens each through the class and turns the GLib loop until the answer arrives. The delay
 * test needs no loop: it sets or clears one variable and compares the parsed value.
 */
#include "platform/gtk/DesktopArtisanProgram.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/GlibMainQueue.h"

namespace hearthmill::gtk {
namespace {

namespace fs = std::filesystem;

class DesktopArtisanProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array.
        char pattern[] = "/tmp/artisan-program-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    // A program file of these lines with this mode.
    fs::path program(const std::string& name, const std::string& text, fs::perms mode) {
        fs::path path = folder / name;
        // The temporary stream is closed at the end of this statement; Linux refuses to execute a
        // file that is still open for writing.
        std::ofstream(path) << text;
        fs::permissions(path, mode);
        return path;
    }

    // Starts the command and runs the loop until the answer came; checks it came from the
    // loop, not from within the call.
    std::vector<bool> answersOf(const std::string& command, const std::string& argument) {
        std::vector<bool> answers;
        artisan.open(command, argument, [&answers](bool started) { answers.push_back(started); });
        EXPECT_TRUE(answers.empty()) << "answered on the loop";
        double deadline = queue.now() + 10;
        // The answer itself wakes the loop, so each turn may wait right up to the deadline. On a
        // timeout the list comes back empty and matches no expected value.
        while (answers.empty() && queue.now() < deadline) {
            queue.runOnce(deadline);
        }
        return answers;
    }

    GlibMainQueue queue;
    DesktopArtisanProgram artisan;
    fs::path folder;
};

TEST_F(DesktopArtisanProgramTest, TellsWhetherTheProgramStarted) {
    fs::path record = folder / "argument";
    auto runs = program("artisan", "#!/bin/sh\nprintf %s \"$1\" > " + record.string() + "\n",
                        fs::perms::owner_all);
    auto plain = program("not-executable", "#!/bin/sh\nexit 0\n",
                         fs::perms::owner_read | fs::perms::owner_write);
    // This file has its execute permission, yet the system cannot find the interpreter named in
    // its first line, so the start itself fails.
    auto noInterpreter =
        program("no-interpreter", "#!/nonexistent/interpreter\n", fs::perms::owner_all);
    struct Case {
        std::string command;
        bool started;
    };
    const Case cases[] = {
        {runs.string(), true},
        {(folder / "missing").string(), false},
        {"hearthmill-no-such-program-on-path", false},
        {plain.string(), false},
        {noInterpreter.string(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(answersOf(c.command, "file:///tmp/a.alog?template"),
                  std::vector<bool>{c.started});
    }
    // The started one got its argument.
    double deadline = queue.now() + 10;
    // The answer tells only that the program started, not that it has finished, so the script's
    // file may appear later. Its creation is no loop event, hence the short turns.
    while (!fs::exists(record) && queue.now() < deadline) {
        queue.runOnce(std::min(deadline, queue.now() + 0.05));
    }
    std::ifstream in(record);
    std::string argument((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(argument, "file:///tmp/a.alog?template");
}

TEST_F(DesktopArtisanProgramTest, TheNoticeDelayComesOnlyFromItsTestingSwitch) {
    struct Case {
        const char* value;
        std::optional<double> delay;
    };
    // Only text that is a number as a whole counts: "0.5" gives 0.5, while "3s", "nan", "-1" and
    // an empty value give no delay, just like an unset variable.
    const Case cases[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"3", 3.0},
        {"0.5", 0.5},
        {"-1", std::nullopt},
        {"3s", std::nullopt},
        {"nan", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value) {
            g_setenv("HEARTHMILL_RECORDINGS_NOTICE_SECONDS", c.value, TRUE);
        } else {
            g_unsetenv("HEARTHMILL_RECORDINGS_NOTICE_SECONDS");
        }
        EXPECT_EQ(artisan.recordingsNoticeDelay(), c.delay);
    }
    // The variable belongs to the whole process and would otherwise carry over into later tests.
    g_unsetenv("HEARTHMILL_RECORDINGS_NOTICE_SECONDS");
}

}  // namespace
}  // namespace hearthmill::gtk
