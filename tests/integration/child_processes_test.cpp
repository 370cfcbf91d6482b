/*
 * Starts real processes through ChildProcesses and judges the outcome from outside: from /proc,
 * from files the children write and from the exits reported to callbacks. The fixture supplies a
 * temporary folder, a GLib loop and a launching helper; a test launches a child, then turns the
 * loop with runUntil until its condition holds or time runs out, and only then checks. Scripts
 * that hand over pids write a ".partial" file and rename it, so a file that exists is complete.
 * The test program also has a second role, as the parent to be killed in the last test, chosen by
 * an environment variable before any test runs.
 */
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gtk/ChildProcesses.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GlibMainQueue.h"
#include "platform/gtk/LocalFileSystem.h"

extern char** environ;

namespace hearthmill::gtk {
namespace {

using namespace std::string_literals;

// Re-executed with this variable naming a file, the test program stands in for the shell: it
// launches a child that writes "<its parent's pid> <its pid>" there, then waits to be killed.
constexpr const char* parentHelperVariable = "HEARTHMILL_TEST_PARENT_HELPER";

// The initialiser of this constant runs with the other static initialisers, before main, so a
// process in the helper role never reaches the test runner. In an ordinary run the variable is
// unset and the lambda just returns false.
[[maybe_unused]] const bool runsAsParentHelper = [] {
    const char* pidFile = std::getenv(parentHelperVariable);
    if (pidFile == nullptr) {
        return false;
    }
    ChildProcesses processes;
    // The shell takes the first argument after the script as $0, so $0 is pidFile. $PPID is this
    // helper and $$ the shell, whose pid passes on to sleep through exec. The launched handle
    // stays in scope for as long as the helper lives.
    auto launched = processes.launch(
        {.executable = "/bin/sh",
         .arguments = {"-c",
                       "echo $PPID $$ > \"$0.partial\" && mv \"$0.partial\" \"$0\" && "
                       "exec sleep 30",
                       pidFile},
         .workingDirectory = "/",
         .environment = {{"PATH", "/usr/bin:/bin"}}},
        [](const platform::ChildExit&) {});
    if (std::holds_alternative<platform::LaunchFailure>(launched)) {
        // Ends at once, without running destructors or exit handlers in a program whose start-up
        // is still under way.
        _exit(1);
    }
    // pause returns whenever a signal handler has run, hence the loop around it.
    for (;;) {
        pause();
    }
}();

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gone, or a zombie nobody has reaped yet: either way it no longer runs.
bool hasEnded(pid_t pid) {
    // The line reads "pid (name) state parent ...", and the name may itself hold spaces or
    // parentheses, so the search is for the last ')'. In "42 (sleep) Z 1" that is index 9, and the
    // state is at index 11. A process that is gone has no such file, and readText then gives an
    // empty string.
    std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    return stat.empty() || close == std::string::npos || stat.size() < close + 3 ||
           stat[close + 2] == 'Z' || stat[close + 2] == 'X';
}

// Calls visit(pid, state, its /proc folder) for each process whose parent is this one, until
// visit returns true.
template <typename Visit>
void visitChildProcesses(Visit visit) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        // /proc also holds entries that are not processes, such as "self" and "meminfo"; only
        // all-digit names are pids.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::string stat = readText(entry.path() / "stat");
        auto close = stat.rfind(')');
        // A process can end between the listing and this read, which leaves the text empty.
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(stat.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        // visit runs only for own children, because the parent is compared first. Its true result
        // ends the whole walk.
        if (parent == getpid() && visit(std::stoi(name), state, entry.path())) {
            return;
        }
    }
}

std::vector<pid_t> zombieChildren() {
    std::vector<pid_t> zombies;
    visitChildProcesses([&](pid_t pid, char state, const std::filesystem::path&) {
        if (state == 'Z') {
            zombies.push_back(pid);
        }
        // Returning false keeps the walk going, so every child is looked at.
        return false;
    });
    return zombies;
}

// The pid of a child of this process that runs the named program, or 0.
pid_t childPidRunning(const std::string& program) {
    pid_t found = 0;
    visitChildProcesses([&](pid_t pid, char state, const std::filesystem::path& folder) {
        // The kernel ends comm with a newline and cuts the name to 15 characters, so a longer
        // program name would never match here. Zombies are passed over because they no longer run
        // anything.
        if (state != 'Z' && readText(folder / "comm") == program + "\n") {
            found = pid;
        }
        return found != 0;
    });
    return found;
}

class ChildProcessesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_autofree gchar* made = g_dir_make_tmp("hearthmill-children-XXXXXX", nullptr);
        ASSERT_NE(made, nullptr);
        // Resolves symbolic links in the temporary path. Tests compare this folder with the output
        // of pwd -P and with links under /proc, which give the resolved path.
        folder = std::filesystem::canonical(made);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Turns the loop until done() is true or the time is up. It does not say which of the two
    // happened, so callers check their condition again afterwards.
    void runUntil(double seconds, const std::function<bool()>& done) {
        double deadline = queue.now() + seconds;
        // Short slices: some conditions (files, other processes) change without a loop event.
        while (!done() && queue.now() < deadline) {
            queue.runOnce(std::min(deadline, queue.now() + 0.02));
        }
    }

    // Launches and unwraps the result. A failed launch is recorded as a test failure and gives
    // null, so a caller has to check the handle before using it.
    std::unique_ptr<platform::ChildProcess> launchOrFail(
        const platform::ChildProcessOptions& child,
        std::function<void(const platform::ChildExit&)> onExit) {
        auto launched = processes.launch(child, std::move(onExit));
        if (auto* failure = std::get_if<platform::LaunchFailure>(&launched)) {
            ADD_FAILURE() << failure->description;
            return nullptr;
        }
        return std::move(std::get<std::unique_ptr<platform::ChildProcess>>(launched));
    }

    std::string folder;
    // Declared before processes and so destroyed after it, as members go in reverse order.
    GlibMainQueue queue;
    ChildProcesses processes;
    LocalFileSystem files;
};

TEST_F(ChildProcessesTest, RunsTheExactCommandInItsFolderWithOnlyItsEnvironment) {
    std::string log = folder + "/server.log";
    // An old log much longer than the new output, emptied the way the shell does before launch.
    std::ofstream(log, std::ios::binary) << std::string(10 * 1024 * 1024, 'x');
    // The last check compares the whole log, so any of the old 10 MiB left in it would fail the
    // test.
    ASSERT_TRUE(files.createEmptyFile(log));

    // $$ stays the shell's pid inside the cat command, so cat prints the arguments and environment
    // the shell was started with. Variables the shell sets for itself do not show up in that
    // environ file.
    std::string script =
        "cat /proc/$$/cmdline /proc/$$/environ; pwd -P; echo to-stderr >&2; echo to-stdout";
    int exits = 0;
    auto child =
        launchOrFail({.executable = "/bin/sh",
                      .arguments = {"-c", script, "first argument", "second"},
                      .workingDirectory = folder,
                      .environment = {{"PATH", "/usr/bin:/bin"}, {"HEARTHMILL_ONLY", "one two"}},
                      .outputFile = log},
                     [&](const platform::ChildExit&) { ++exits; });
    ASSERT_TRUE(child);
    runUntil(5.0, [&] { return exits > 0; });
    ASSERT_EQ(exits, 1);

    // The s suffix makes these std::string literals that keep their embedded NUL bytes; as plain C
    // strings they would stop at the first one. Each argument and variable ends with a NUL.
    // HEARTHMILL_ONLY is expected before PATH, in name order, although the launch lists them the
    // other way round.
    std::string expected = "/bin/sh\0-c\0"s + script + "\0first argument\0second\0"s +
                           "HEARTHMILL_ONLY=one two\0PATH=/usr/bin:/bin\0"s + folder +
                           "\nto-stderr\nto-stdout\n";
    EXPECT_EQ(files.readFile(log), expected);
}

TEST_F(ChildProcessesTest, ChildStartsWithDefaultSignalsAndTerminateEndsIt) {
    std::string log = folder + "/pid";
    struct sigaction ignore = {};
    struct sigaction previousTerm = {};
    ignore.sa_handler = SIG_IGN;
    // Ignored signals and the blocked mask both pass through fork and exec. Setting them before
    // the launch means the child starts with clear ones only if launching resets them.
    sigaction(SIGTERM, &ignore, &previousTerm);
    sigset_t interrupt;
    sigset_t previousMask;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, &previousMask);

    int exits = 0;
    // Held by the exit callback: once nothing holds it, no further report can ever come.
    auto callbackAlive = std::make_shared<int>(0);
    auto child = launchOrFail({.executable = "/bin/sh",
                               .arguments = {"-c", "echo $$; exec sleep 30"},
                               .workingDirectory = folder,
                               .environment = {{"PATH", "/usr/bin:/bin"}},
                               .outputFile = log},
                              [&exits, callbackAlive](const platform::ChildExit&) { ++exits; });
    // Both settings are put back before the first assertion, so a failed launch cannot leave the
    // rest of the test program with SIGTERM ignored or SIGINT blocked.
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    ASSERT_TRUE(child);

    std::string proc;
    // The shell writes its pid and then becomes sleep under that same pid. Waiting for the name
    // "sleep" makes sure that the checks below look at the program after exec.
    runUntil(5.0, [&] {
        auto pid = readText(log);
        // Without the final newline the number may be only partly written. "123\n" becomes
        // "/proc/123".
        if (pid.empty() || pid.back() != '\n') {
            return false;
        }
        proc = "/proc/" + pid.substr(0, pid.size() - 1);
        return readText(proc + "/comm") == "sleep\n";
    });
    ASSERT_FALSE(proc.empty());
    std::string status = readText(proc + "/status");
    // These are hexadecimal masks in which signal n is bit n-1. An inherited ignored SIGTERM (15)
    // would show as ...4000 in SigIgn, and a blocked SIGINT (2) as ...0002 in SigBlk.
    EXPECT_NE(status.find("\nSigIgn:\t0000000000000000\n"), std::string::npos) << status;
    EXPECT_NE(status.find("\nSigBlk:\t0000000000000000\n"), std::string::npos) << status;
    EXPECT_TRUE(child->isRunning());

    child->terminate();
    runUntil(5.0, [&] { return !child->isRunning(); });
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(exits, 1);
    // Asks an already ended child to stop once more. The count of 1 below means that the
    // callback's copy of the pointer is gone, so exits cannot rise again.
    child->terminate();
    EXPECT_EQ(callbackAlive.use_count(), 1) << "the exit is reported once, and never again";
}

TEST_F(ChildProcessesTest, ChildLeadsAGroupOfItsOwnWithNothingOfTheShellButItsOutput) {
    // A descriptor the shell forgot to mark close-on-exec must not reach the child.
    FileDescriptor stray(open("/dev/zero", O_RDONLY));
    ASSERT_TRUE(stray.valid());
    std::string log = folder + "/log";
    auto child = launchOrFail({.executable = "/bin/sleep",
                               .arguments = {"30"},
                               .workingDirectory = folder,
                               .environment = {},
                               .outputFile = log},
                              [](const platform::ChildExit&) {});
    ASSERT_TRUE(child);
    pid_t pid = 0;
    // Until its exec the child still carries the test program's name, so finding "sleep" also
    // means that the descriptors listed below are those left after exec.
    runUntil(5.0, [&] {
        pid = childPidRunning("sleep");
        return pid > 0;
    });
    ASSERT_GT(pid, 0);
    std::string proc = "/proc/" + std::to_string(pid);
    std::vector<std::string> descriptors;
    for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd")) {
        descriptors.push_back(entry.path().filename());
    }
    // A directory listing comes in no set order. The comparison is exact, so one extra descriptor
    // such as stray fails it.
    std::sort(descriptors.begin(), descriptors.end());
    EXPECT_EQ(descriptors, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(std::filesystem::read_symlink(proc + "/fd/0"), "/dev/null");
    EXPECT_EQ(std::filesystem::read_symlink(proc + "/fd/1"), log);
    EXPECT_EQ(std::filesystem::read_symlink(proc + "/fd/2"), log);
    // A process whose group id equals its own pid leads that group, so a signal to the group does
    // not touch the test program.
    EXPECT_EQ(getpgid(pid), pid);
}

TEST_F(ChildProcessesTest, ReportsHowTheChildEnded) {
    struct Case {
        std::string script;
        bool signaled;
        // The exit status when signaled is false, the signal number when it is true: "exit 3"
        // gives false and 3, "kill -9 $$" gives true and 9.
        int code;
    } cases[] = {
        {"exit 0", false, 0},
        {"exit 3", false, 3},
        {"kill -9 $$", true, SIGKILL},
    };
    for (const auto& c : cases) {
        std::vector<platform::ChildExit> ends;
        auto child = launchOrFail({.executable = "/bin/sh",
                                   .arguments = {"-c", c.script},
                                   .workingDirectory = folder,
                                   .environment = {}},
                                  [&](const platform::ChildExit& how) { ends.push_back(how); });
        runUntil(5.0, [&] { return !ends.empty(); });
        ASSERT_EQ(ends.size(), 1u) << c.script;
        EXPECT_EQ(ends[0].signaled, c.signaled) << c.script;
        EXPECT_EQ(ends[0].code, c.code) << c.script;
    }
}

TEST_F(ChildProcessesTest, StopSignalsReachTheWholeGroup) {
    // The child ignores SIGTERM; the grandchild it started before does not.
    std::string pids = folder + "/pids";
    std::vector<platform::ChildExit> ends;
    // The order inside the script matters. An ignored signal is inherited by processes started
    // later, so the grandchild comes first and keeps the default action. The pid file gets its
    // final name only after SIGTERM is ignored, so the terminate call below cannot arrive too
    // early.
    auto child = launchOrFail(
        {.executable = "/usr/bin/python3",
         .arguments = {"-c",
                       "import os, signal, subprocess, sys, time\n"
                       "grandchild = subprocess.Popen(['sleep', '30'])\n"
                       "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n"
                       "open(sys.argv[1] + '.partial', 'w').write('%d %d' % (os.getpid(), "
                       "grandchild.pid))\n"
                       "os.rename(sys.argv[1] + '.partial', sys.argv[1])\n"
                       "time.sleep(30)\n",
                       pids},
         .workingDirectory = folder,
         .environment = {{"PATH", "/usr/bin:/bin"}}},
        [&](const platform::ChildExit& how) { ends.push_back(how); });
    ASSERT_TRUE(child);
    runUntil(10.0, [&] { return files.exists(pids); });
    pid_t pid = 0;
    pid_t grandchild = 0;
    std::istringstream(readText(pids)) >> pid >> grandchild;
    // If the file never came, the text is empty and both pids stay 0; this stops the test before
    // they are used.
    ASSERT_GT(grandchild, 0);

    child->terminate();
    // The python child never waits for its grandchild, which therefore stays a zombie after its
    // end. hasEnded counts that state as ended.
    runUntil(5.0, [&] { return hasEnded(grandchild); });
    EXPECT_TRUE(hasEnded(grandchild));
    EXPECT_TRUE(child->isRunning());

    // SIGKILL cannot be ignored, so this ends the child that has just outlived terminate.
    child->kill();
    runUntil(5.0, [&] { return !ends.empty(); });
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].signaled);
    EXPECT_EQ(ends[0].code, SIGKILL);
}

TEST_F(ChildProcessesTest, ReleasingTheHandleEndsWhatTheEndedChildLeftInItsGroup) {
    // A server forked off by the child, deaf to SIGTERM, outlives the child's own end.
    std::string pidFile = folder + "/grandchild";
    int exits = 0;
    // The ignored SIGTERM set by trap survives exec, and $! is the pid of the background subshell,
    // which sleep then takes over. The main shell exits after mv, so the exit is reported while
    // sleep still runs in the group.
    auto child =
        launchOrFail({.executable = "/bin/sh",
                      .arguments = {"-c",
                                    "(trap '' TERM; exec sleep 30) & echo $! > \"$0.partial\" && "
                                    "mv \"$0.partial\" \"$0\"",
                                    pidFile},
                      .workingDirectory = folder,
                      .environment = {{"PATH", "/usr/bin:/bin"}}},
                     [&](const platform::ChildExit&) { ++exits; });
    ASSERT_TRUE(child);
    runUntil(5.0, [&] { return exits > 0 && files.exists(pidFile); });
    ASSERT_EQ(exits, 1);
    pid_t grandchild = std::stoi(readText(pidFile));
    ASSERT_FALSE(hasEnded(grandchild));

    child.reset();
    runUntil(5.0, [&] { return hasEnded(grandchild); });
    bool ended = hasEnded(grandchild);
    // Clears up the sleeping process when the test fails. The result was taken before this kill,
    // so the check below still tells what the release achieved.
    if (!ended) {
        kill(grandchild, SIGKILL);
    }
    EXPECT_TRUE(ended);
}

TEST_F(ChildProcessesTest, ReportsTheExitAfterTheHandleIsGone) {
    int exits = 0;
    // The handle is dropped straight after the launch, perhaps before the script has run, so the
    // test counts the reports and does not look at how the shell ended.
    launchOrFail({.executable = "/bin/sh",
                  .arguments = {"-c", "exit 0"},
                  .workingDirectory = folder,
                  .environment = {}},
                 [&](const platform::ChildExit&) { ++exits; })
        .reset();
    runUntil(5.0, [&] { return exits > 0; });
    EXPECT_EQ(exits, 1);
}

TEST_F(ChildProcessesTest, ReportsWhyAProgramCouldNotStart) {
    std::string plainFile = folder + "/plain.txt";
    std::ofstream(plainFile) << "not a program\n";
    struct Case {
        std::string executable;
        std::string workingDirectory;
        int error;
        // The path the description must mention. In the third case /bin/sh exists and the folder
        // does not, so the message has to name the folder, as ENOENT alone would not tell the two
        // apart.
        std::string named;
    } cases[] = {
        {"/nonexistent/hearthmill-program", folder, ENOENT, "/nonexistent/hearthmill-program"},
        {plainFile, folder, EACCES, plainFile},
        {"/bin/sh", folder + "/missing", ENOENT, folder + "/missing"},
    };
    for (const auto& c : cases) {
        auto callbackAlive = std::make_shared<int>(0);
        auto launched =
            processes.launch({.executable = c.executable,
                              .arguments = {"-c", "exit 0"},
                              .workingDirectory = c.workingDirectory,
                              .environment = {}},
                             [callbackAlive](const platform::ChildExit&) { ADD_FAILURE(); });
        auto* failure = std::get_if<platform::LaunchFailure>(&launched);
        ASSERT_NE(failure, nullptr) << c.executable;
        EXPECT_NE(failure->description.find(g_strerror(c.error)), std::string::npos)
            << failure->description;
        EXPECT_NE(failure->description.find(c.named), std::string::npos) << failure->description;
        // Nothing is left that could report an end: the callback is gone, and the spawn has
        // reaped what it forked.
        EXPECT_EQ(callbackAlive.use_count(), 1) << c.executable;
        EXPECT_EQ(zombieChildren(), std::vector<pid_t>{}) << c.executable;
    }
}

TEST_F(ChildProcessesTest, RunAnswersTheExitStatusLaterAndDiscardsOutput) {
    // A launched child's watch must still see its own end after the runs below.
    int serverExits = 0;
    // Waiting for just any child inside run would also collect this one's exit status, and its own
    // report would then be lost.
    auto server = launchOrFail({.executable = "/bin/sleep",
                                .arguments = {"30"},
                                .workingDirectory = folder,
                                .environment = {}},
                               [&](const platform::ChildExit&) { ++serverExits; });
    ASSERT_TRUE(server);

    struct Case {
        std::string executable;
        std::vector<std::string> arguments;
        // Empty both for a program ended by a signal and for one that never started.
        std::optional<int> status;
    } cases[] = {
        {"/bin/sh", {"-c", "echo out; echo err >&2; exit 0"}, 0},
        {"/bin/sh", {"-c", "echo out; exit 3"}, 3},
        {"/bin/sh", {"-c", "kill -9 $$"}, std::nullopt},
        {"/nonexistent/hearthmill-program", {}, std::nullopt},
    };
    std::string captured = folder + "/captured";
    for (const auto& c : cases) {
        std::string what = c.arguments.empty() ? c.executable : c.arguments.back();
        // Whatever the program prints would land in this file if it were not discarded.
        fflush(stdout);
        fflush(stderr);
        int savedOut = dup(STDOUT_FILENO);
        int savedErr = dup(STDERR_FILENO);
        int capture = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(capture, STDOUT_FILENO);
        dup2(capture, STDERR_FILENO);
        close(capture);
        std::vector<std::optional<int>> answers;
        processes.run(c.executable, c.arguments,
                      [&](std::optional<int> status) { answers.push_back(status); });
        // Noted here but checked only after the real output is back, because a failure message
        // printed now would go into the capture file.
        bool answeredInTheCall = !answers.empty();
        runUntil(5.0, [&] { return !answers.empty(); });
        dup2(savedOut, STDOUT_FILENO);
        dup2(savedErr, STDERR_FILENO);
        close(savedOut);
        close(savedErr);
        EXPECT_FALSE(answeredInTheCall) << what;
        // Comparing whole lists also checks that exactly one answer came.
        EXPECT_EQ(answers, std::vector<std::optional<int>>{c.status}) << what;
        EXPECT_EQ(readText(captured), "");
    }
    EXPECT_EQ(zombieChildren(), std::vector<pid_t>{});

    EXPECT_TRUE(server->isRunning());
    server->terminate();
    runUntil(5.0, [&] { return serverExits > 0; });
    EXPECT_EQ(serverExits, 1);
}

TEST_F(ChildProcessesTest, ChildEndsWhenTheShellIsKilled) {
    std::string pidFile = folder + "/pids";
    char self[4096];
    // readlink does not end the text with a NUL, so the string is built from the returned length
    // further down.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    platform::Environment environment;
    // A child gets only the environment it is given, so the helper is handed a copy of this
    // program's own plus the variable that selects its role. Splitting at the first '=' keeps
    // later ones in the value: "A=b=c" gives "A" and "b=c".
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        auto equals = text.find('=');
        if (equals != std::string::npos) {
            environment[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    environment[parentHelperVariable] = pidFile;

    bool helperEnded = false;
    // The filter excludes every test, so even if the helper role did not take over, this second
    // copy would not run the suite and launch itself again.
    auto helper = launchOrFail({.executable = std::string(self, length),
                                .arguments = {"--gtest_filter=-*"},
                                .workingDirectory = folder,
                                .environment = environment},
                               [&](const platform::ChildExit&) { helperEnded = true; });
    ASSERT_TRUE(helper);
    runUntil(5.0, [&] { return files.exists(pidFile); });
    pid_t helperPid = 0;
    pid_t grandchild = 0;
    std::istringstream(readText(pidFile)) >> helperPid >> grandchild;
    ASSERT_GT(grandchild, 0);

    // SIGKILL gives the helper no chance to run any code of its own, so the grandchild's end
    // cannot come from clean-up in the helper.
    ASSERT_EQ(kill(helperPid, SIGKILL), 0);
    // One second is far less than the 30 the grandchild sleeps, so it cannot pass by simply
    // finishing.
    runUntil(1.0, [&] { return hasEnded(grandchild); });
    bool ended = hasEnded(grandchild);
    if (!ended) {
        kill(grandchild, SIGKILL);
    }
    EXPECT_TRUE(ended);
    runUntil(5.0, [&] { return helperEnded; });
    EXPECT_TRUE(helperEnded);
}

}  // namespace
}  // namespace hearthmill::gtk
