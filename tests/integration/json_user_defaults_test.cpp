/*
 * Runs JsonUserDefaults against a real settings file, the GLib main loop and a second process. A
 * test sets values and then either flushes and turns the loop until the answer comes, or lets the
 * instance end, which writes what is still unsaved; it then reads the file itself or opens a new
 * instance on it. The test program is also its own writer child: a static initializer looks for an
 * environment variable before any test starts, and the kill test launches the same executable with
 * that variable set.
 */
#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/JsonUserDefaults.h"

namespace hearthmill::gtk {
namespace {

// Turns the main loop until done holds, for at most ten seconds; whether it holds.
bool turnUntil(const std::function<bool()>& done) {
    bool late = false;
    // The iteration below blocks until some event arrives. This timer is that event when nothing
    // else happens, so the loop ends after ten seconds at the latest unless a callback itself
    // blocks.
    SourceId timer(g_timeout_add_seconds(
        10,
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &late));
    while (!done() && !late) {
        g_main_context_iteration(nullptr, TRUE);
    }
    // A timer that fired has already removed its source by returning G_SOURCE_REMOVE, so its id is
    // given up here rather than removed a second time.
    if (late) {
        timer.release();
    }
    // Asked again because the timer and the awaited event may both come in the last turn; being
    // late alone is no failure.
    return done();
}

// The answer of a flush, once the loop has given it.
std::optional<bool> flushed(JsonUserDefaults& defaults) {
    // Stays empty when no answer comes in time, and an empty optional equals neither true nor
    // false, so both kinds of expectation fail then.
    std::optional<bool> answer;
    defaults.flush([&](bool onDisk) { answer = onDisk; });
    turnUntil([&] { return answer.has_value(); });
    return answer;
}

// Re-executed with this variable naming a settings file, the test program stands in for a
// shell that sets values as fast as they reach the disk, until it is killed. Each write holds
// a count and a text as long as the count's last two digits, so a torn write shows.
constexpr const char* writerVariable = "HEARTHMILL_TEST_DEFAULTS_WRITER";

// The initializer runs before main. In an ordinary run it returns false at once; in a writer child
// it never returns, so no test starts there and the process ends by _exit or by being killed.
[[maybe_unused]] const bool runsAsWriter = [] {
    const char* path = std::getenv(writerVariable);
    if (path == nullptr) {
        return false;
    }
    JsonUserDefaults defaults(path);
    // Goes on from the count already on disk, so counts keep growing from one killed writer to the
    // next and the kill test can measure progress across its rounds.
    for (double count = defaults.number("count").value_or(0) + 1;; ++count) {
        defaults.setNumber("count", count);
        // Count 137 goes with 37 letters and count 200 with none. Both values are set before the
        // one flush, so a file holding a pair that does not match was not written as a whole.
        defaults.setString("text", std::string(static_cast<int>(count) % 100, 'x'));
        if (!flushed(defaults).value_or(false)) {
            _exit(1);
        }
    }
}();

std::optional<std::string> readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gives nullopt and an empty one gives an empty string. The corrupt-file test
    // needs the difference, since empty text is one of its cases.
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test its own root folder. The settings folder below it is left unmade, so tests can
// see it created by the instance; writeFile makes it for tests that start from an existing file.
class JsonUserDefaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_autofree gchar* made = g_dir_make_tmp("hearthmill-defaults-XXXXXX", nullptr);
        ASSERT_NE(made, nullptr);
        root = made;
        folder = root + "/config/Emberly";
        path = folder + "/defaults.json";
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    void writeFile(const std::string& text) {
        std::filesystem::create_directories(folder);
        std::ofstream(path, std::ios::binary) << text;
    }

    // The set-aside copies, oldest first.
    std::vector<std::string> corruptCopies() const {
        std::vector<std::string> copies;
        // The folder must exist, or the iterator throws. It lists entries in no set order, so the
        // sort by name is what gives the tests their oldest-first sequence.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().starts_with("defaults.json.corrupt")) {
                copies.push_back(entry.path().string());
            }
        }
        std::sort(copies.begin(), copies.end());
        return copies;
    }

    std::string root;
    std::string folder;
    std::string path;
};

TEST_F(JsonUserDefaultsTest, ValuesOutliveTheInstanceInAPrivateJsonObject) {
    {
        // No flush is called and the loop is not turned: the end of this scope alone has to bring
        // the values to disk.
        JsonUserDefaults defaults(path);
        defaults.setString("serverURL", "http://192.168.1.20:8000/");
        defaults.setNumber("zoom", 1.25);
        defaults.setString("gone", "soon");
        defaults.remove("gone");
    }
    JsonUserDefaults reread(path);
    EXPECT_EQ(reread.string("serverURL"), "http://192.168.1.20:8000/");
    EXPECT_EQ(reread.number("zoom"), 1.25);
    EXPECT_EQ(reread.string("gone"), std::nullopt);

    auto text = readText(path);
    ASSERT_TRUE(text);
    EXPECT_EQ(nlohmann::json::parse(*text),
              (nlohmann::json{{"serverURL", "http://192.168.1.20:8000/"}, {"zoom", 1.25}}));
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // The mask drops the file type bits from st_mode. What is left must give access to the owner
    // alone, for the file here and for its folder below.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(JsonUserDefaultsTest, ValuesOfAnotherKindReadAsAbsent) {
    writeFile(R"({"text": "x", "mark": 2, "flag": true, "nothing": null, "list": [1]})");
    JsonUserDefaults defaults(path);
    // Each key is read both ways. A value answers to its own kind alone, so a boolean is not read
    // as the number 1, and null looks the same as a key that is absent.
    struct Case {
        const char* key;
        std::optional<std::string> text;
        std::optional<double> number;
    } cases[] = {
        {"text", "x", std::nullopt},          {"mark", std::nullopt, 2},
        {"flag", std::nullopt, std::nullopt}, {"nothing", std::nullopt, std::nullopt},
        {"list", std::nullopt, std::nullopt}, {"absent", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaults.string(c.key), c.text) << c.key;
        EXPECT_EQ(defaults.number(c.key), c.number) << c.key;
    }
}

// Depth counts the outer object too: nested(64) is one object around 63 arrays, the deepest text
// that is still read, and nested(65) is one level past the limit.
std::string nested(int depth) {
    return R"({"serverURL": "http://a/", "x": )" + std::string(depth - 1, '[') +
           std::string(depth - 1, ']') + "}";
}

TEST_F(JsonUserDefaultsTest, CorruptFileReadsAsEmptyAndIsMovedAsideBeforeTheFirstWrite) {
    const std::string corruptTexts[] = {R"({"serverURL": "http://a/", )", R"(["serverURL"])",
                                        R"("serverURL")", "",
                                        // Deeper than settings ever are; writing it back would
                                        // recurse as deep.
                                        nested(65), nested(200000)};
    for (const auto& corrupt : corruptTexts) {
        // The longest text has about 400,000 characters, so the trace shows just its beginning.
        SCOPED_TRACE(corrupt.substr(0, 60));
        // Clears the copy left by the previous text, so that exactly one copy is expected in each
        // pass.
        std::filesystem::remove_all(folder);
        writeFile(corrupt);
        JsonUserDefaults defaults(path);
        EXPECT_EQ(defaults.string("serverURL"), std::nullopt);

        // Removing what is not there is no change, so nothing is written or moved yet.
        defaults.remove("serverURL");
        // The damaged file must still be in its place here, byte for byte; it is the first real
        // change below that moves it.
        EXPECT_EQ(readText(path), corrupt);

        defaults.setString("fresh", "value");
        ASSERT_EQ(flushed(defaults), true);
        auto copies = corruptCopies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(readText(copies[0]), corrupt);
        auto text = readText(path);
        ASSERT_TRUE(text);
        EXPECT_EQ(nlohmann::json::parse(*text), (nlohmann::json{{"fresh", "value"}}));
    }
}

TEST_F(JsonUserDefaultsTest, NestingUpToTheLimitIsRead) {
    writeFile(nested(64));
    JsonUserDefaults defaults(path);
    EXPECT_EQ(defaults.string("serverURL"), "http://a/");
}

TEST_F(JsonUserDefaultsTest, EachCorruptFileKeepsItsOwnCopyAndOnlyTheNewestFewStay) {
    // The instance ends with each pass, which moves the damaged text aside and writes a good file;
    // the next pass damages that one. Five rounds make five copies, of which those of rounds 0 and
    // 1 must be gone at the end.
    for (int round = 0; round < 5; ++round) {
        writeFile("damaged " + std::to_string(round));
        JsonUserDefaults defaults(path);
        defaults.setString("fresh", "value");
    }
    auto copies = corruptCopies();
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(readText(copies[0]), "damaged 2");
    EXPECT_EQ(readText(copies[1]), "damaged 3");
    EXPECT_EQ(readText(copies[2]), "damaged 4");
}

TEST_F(JsonUserDefaultsTest, FailedWriteKeepsTheValueInMemory) {
    // The settings folder cannot be made where a file stands.
    std::filesystem::create_directories(root + "/config");
    std::ofstream(root + "/config/Emberly") << "a file";
    JsonUserDefaults defaults(path);
    defaults.setString("serverURL", "http://a/");
    EXPECT_EQ(flushed(defaults), false);
    EXPECT_EQ(defaults.string("serverURL"), "http://a/");
    EXPECT_EQ(readText(root + "/config/Emberly"), "a file");

    // Each later flush tries again, and a folder that can be made by then takes the values.
    std::filesystem::remove(root + "/config/Emberly");
    // No value is set in between, so this succeeds only if the failed write left the value marked
    // as still unsaved.
    EXPECT_EQ(flushed(defaults), true);
    auto text = readText(path);
    ASSERT_TRUE(text);
    EXPECT_EQ(nlohmann::json::parse(*text), (nlohmann::json{{"serverURL", "http://a/"}}));
}

// The names renamed into the folder since the watch began: each is one finished write.
class RenamesInto {
  public:
    // The watch reports renames from this moment on, so the folder must exist already and the
    // object must be made before the first write. The descriptor does not block, which lets
    // names() stop when nothing is queued.
    explicit RenamesInto(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        inotify_add_watch(fd_.get(), folder.c_str(), IN_MOVED_TO);
    }
    // Takes the waiting events and adds them to those of earlier calls, so the result is the whole
    // history. A second call with the same size therefore means that nothing was renamed in
    // between.
    std::vector<std::string> names() {
        alignas(inotify_event) char buffer[4096];
        ssize_t length;
        while ((length = read(fd_.get(), buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + length;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                names_.emplace_back(event->len > 0 ? event->name : "");
                // Records vary in length: the fixed header is followed by len bytes of name,
                // padding included, and the next record starts right after them.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return names_;
    }

  private:
    FileDescriptor fd_;
    std::vector<std::string> names_;
};

TEST_F(JsonUserDefaultsTest, SetsAreReadAtOnceAndReachTheDiskTogetherOffTheLoop) {
    std::filesystem::create_directories(folder);
    RenamesInto renames(folder);
    JsonUserDefaults defaults(path);
    // Makes 400 sets without turning the loop. Reads must see the last value at once, while the
    // file must not exist yet.
    for (int step = 1; step <= 200; ++step) {
        defaults.setString("EmberlyMain", "0 0 " + std::to_string(step) + " 600");
        defaults.setNumber("uploadedUntil-http://a/", step);
    }
    EXPECT_EQ(defaults.string("EmberlyMain"), "0 0 200 600");
    EXPECT_EQ(defaults.number("uploadedUntil-http://a/"), 200);
    EXPECT_FALSE(readText(path)) << "nothing is written inside a set";

    std::optional<nlohmann::json> onDiskWhenAnswered;
    bool answered = false;
    defaults.flush([&](bool onDisk) {
        EXPECT_TRUE(onDisk);
        answered = true;
        // Read inside the answer itself, which shows that the file was already in place when the
        // answer was given, not merely some time later.
        if (auto text = readText(path)) {
            onDiskWhenAnswered = nlohmann::json::parse(*text);
        }
    });
    EXPECT_FALSE(answered) << "answered later, not inside the call";
    ASSERT_TRUE(turnUntil([&] { return answered; }));
    EXPECT_EQ(onDiskWhenAnswered,
              (nlohmann::json{{"EmberlyMain", "0 0 200 600"}, {"uploadedUntil-http://a/", 200}}));
    EXPECT_EQ(renames.names(), std::vector<std::string>{"defaults.json"}) << "one write for all";

    // With everything on disk, a flush writes nothing and still answers.
    EXPECT_EQ(flushed(defaults), true);
    EXPECT_EQ(renames.names().size(), 1u);
}

TEST_F(JsonUserDefaultsTest, TheEndWaitsForTheWriteUnderWayAndKeepsTheLastValue) {
    {
        JsonUserDefaults defaults(path);
        // The three values mark three stages: a is on disk, b may be in the middle of its write,
        // and c is set after that. The end of the scope must leave c, whichever way the write of b
        // goes.
        defaults.setString("serverURL", "http://a/");
        ASSERT_EQ(flushed(defaults), true);
        defaults.setString("serverURL", "http://b/");
        // Once the idle write has begun, if this turn got that far.
        g_main_context_iteration(nullptr, FALSE);
        defaults.setString("serverURL", "http://c/");
    }
    EXPECT_EQ(JsonUserDefaults(path).string("serverURL"), "http://c/");
    // What the write under way answers after the end reaches nobody.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

TEST_F(JsonUserDefaultsTest, AKillDuringWritesLeavesTheOldFileOrTheNew) {
    char self[4096];
    // readlink adds no terminating zero, so one byte of the buffer is kept back for the one set
    // below.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    double count = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        GObjectPtr<GSubprocessLauncher> launcher(
            g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_SILENCE));
        // Set for the child alone. In this process the variable stays unset, so its own
        // initializer has returned false.
        g_subprocess_launcher_setenv(launcher.get(), writerVariable, path.c_str(), TRUE);
        // The filter excludes all tests, so a child that did not become a writer would end without
        // running this test again.
        const gchar* arguments[] = {self, "--gtest_filter=-*", nullptr};
        GObjectPtr<GSubprocess> writer(
            g_subprocess_launcher_spawnv(launcher.get(), arguments, nullptr));
        ASSERT_TRUE(writer);
        // Ended however this round leaves, so no writer outlives the test.
        std::unique_ptr<GSubprocess, void (*)(GSubprocess*)> killer(
            writer.get(), [](GSubprocess* process) {
                g_subprocess_force_exit(process);
                // Waiting after the forced exit makes sure the writer is gone, so nothing changes
                // the file any more when it is read next.
                g_subprocess_wait(process, nullptr, nullptr);
            });
        // Read while it writes, until it has written a good many times more.
        double before = count;
        bool wroteOn = false;
        for (gint64 deadline = g_get_monotonic_time() + gint64{10} * G_USEC_PER_SEC;
             !wroteOn && g_get_monotonic_time() < deadline; g_usleep(1000)) {
            if (auto text = readText(path)) {
                auto values = JsonUserDefaults::parse(*text);
                ASSERT_TRUE(values) << "read while written: " << *text;
                count = (*values)["count"].get<double>();
                // From a count of 0 the writer must reach 30; if the file then holds 34 after the
                // kill, the next round waits for 64. The kill thus falls among many writes, not
                // before the first.
                wroteOn = count >= before + 30;
            }
        }
        killer.reset();
        ASSERT_TRUE(wroteOn);

        auto text = readText(path);
        ASSERT_TRUE(text);
        // The writer may have got further than the last count seen above, so the file is read
        // afresh. Its text must fit the count beside it, and that count is where the next round
        // starts.
        auto values = JsonUserDefaults::parse(*text);
        ASSERT_TRUE(values) << *text;
        count = (*values)["count"].get<double>();
        EXPECT_EQ((*values)["text"], std::string(static_cast<int>(count) % 100, 'x'));
    }
    // A writer that started on a torn file would have moved it aside before its first write, so a
    // copy here would give away damage from an earlier round.
    EXPECT_EQ(corruptCopies(), std::vector<std::string>{}) << "no writer found a broken file";
}

}  // namespace
}  // namespace hearthmill::gtk
