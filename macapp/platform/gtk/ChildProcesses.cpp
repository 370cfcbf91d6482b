#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/ChildProcesses.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/gtk/GObjectPtr.h"

extern char** environ;

namespace hearthmill::gtk {

namespace {

// Everything the child needs is made before fork: after it, only async-signal-safe calls are
// allowed, since another thread may have held a lock at that moment.
struct ExecPlan {
    std::string executable;
    std::vector<std::string> argumentTexts;
    std::vector<char*> argv;
    std::vector<std::string> environmentTexts;
    std::vector<char*> envp;
    char** environment = environ;
    std::string workingDirectory;
    // Moved onto standard input, and onto standard output and error, when valid.
    int input = -1;
    int output = -1;
    int descriptorLimit = 1024;

    ExecPlan(const std::string& path, const std::vector<std::string>& arguments)
        : executable(path) {
        argumentTexts.push_back(path);
        argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
        for (auto& text : argumentTexts) {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);
        long openMax = sysconf(_SC_OPEN_MAX);
        if (openMax > 0) {
            descriptorLimit = static_cast<int>(std::min<long>(openMax, 1 << 16));
        }
    }

    void setEnvironment(const platform::Environment& variables) {
        for (const auto& [name, value] : variables) {
            environmentTexts.push_back(name + "=" + value);
        }
        for (auto& text : environmentTexts) {
            envp.push_back(text.data());
        }
        envp.push_back(nullptr);
        environment = envp.data();
    }

    // argv and envp point into the texts.
    ExecPlan(const ExecPlan&) = delete;
    ExecPlan& operator=(const ExecPlan&) = delete;
};

enum class FailedStep : int { workingDirectory, execute };

// Written by the child into the report pipe when it could not become the program; a successful
// exec closes the pipe instead.
struct ChildReport {
    FailedStep step;
    int error;
};

[[noreturn]] void reportAndExit(int reportFd, FailedStep step) {
    ChildReport report{step, errno};
    while (write(reportFd, &report, sizeof report) < 0 && errno == EINTR) {
    }
    _exit(127);
}

[[noreturn]] void becomeProgram(const ExecPlan& plan, int reportFd, pid_t parent) {
    // A server must not inherit what the shell ignores or blocks, or it could not be stopped.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int signalNumber = 1; signalNumber < _NSIG; ++signalNumber) {
        sigaction(signalNumber, &byDefault, nullptr);
    }
    // A crashed shell must not leave its server behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (getppid() != parent) {
        // The shell ended before the death signal was armed.
        raise(SIGTERM);
        _exit(128 + SIGTERM);
    }

    if (plan.input >= 0) {
        dup2(plan.input, STDIN_FILENO);
    }
    if (plan.output >= 0) {
        dup2(plan.output, STDOUT_FILENO);
        dup2(plan.output, STDERR_FILENO);
    }
    // Close-on-exec rather than closed, so the report pipe stays open until exec succeeds.
    if (close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = STDERR_FILENO + 1; fd < plan.descriptorLimit; ++fd) {
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    if (!plan.workingDirectory.empty() && chdir(plan.workingDirectory.c_str()) != 0) {
        reportAndExit(reportFd, FailedStep::workingDirectory);
    }
    execve(plan.executable.c_str(), plan.argv.data(), plan.environment);
    reportAndExit(reportFd, FailedStep::execute);
}

// The child's standard streams are replaced by dup2, so a descriptor meant for them must not
// itself be one of them.
FileDescriptor aboveStandardStreams(FileDescriptor fd) {
    if (!fd.valid() || fd.get() > STDERR_FILENO) {
        return fd;
    }
    return FileDescriptor(fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

bool reap(pid_t pid, int* status) {
    pid_t reaped;
    do {
        reaped = waitpid(pid, status, 0);
    } while (reaped < 0 && errno == EINTR);
    return reaped == pid;
}

std::string describeFailure(const ExecPlan& plan, FailedStep step, int error) {
    if (step == FailedStep::workingDirectory) {
        return "Could not enter the folder " + plan.workingDirectory + ": " + g_strerror(error);
    }
    return "Could not run " + plan.executable + ": " + g_strerror(error);
}

// The child's pid once it runs the program; otherwise what went wrong, with no child left.
std::variant<pid_t, std::string> spawn(const ExecPlan& plan) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return "Could not run " + plan.executable + ": " + g_strerror(errno);
    }
    FileDescriptor readEnd(ends[0]);
    FileDescriptor writeEnd = aboveStandardStreams(FileDescriptor(ends[1]));
    if (!writeEnd.valid()) {
        return "Could not run " + plan.executable + ": " + g_strerror(errno);
    }

    // No handler of the shell may run in the child before it has reset them all.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        becomeProgram(plan, writeEnd.get(), parent);
    }
    int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    writeEnd.reset();
    if (pid < 0) {
        return "Could not run " + plan.executable + ": " + g_strerror(forkError);
    }

    ChildReport report{};
    ssize_t received;
    do {
        received = read(readEnd.get(), &report, sizeof report);
    } while (received < 0 && errno == EINTR);
    if (received != static_cast<ssize_t>(sizeof report)) {
        return pid;
    }
    reap(pid, nullptr);
    return describeFailure(plan, report.step, report.error);
}

// By system call: the C library's own declarations of these lack C linkage for C++.
int openPidfd(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

int signalThroughPidfd(int pidfd, int signalNumber) {
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signalNumber, nullptr, 0));
}

// Shared by the handle and the child watch, so the exit is still reported after the handle
// has gone.
struct ChildState {
    pid_t pid = 0;
    // Signals through it can never reach another process that got the pid after a reap.
    FileDescriptor pidfd;
    bool running = true;
    std::function<void()> onExit;
};

class LaunchedChild : public platform::ChildProcess {
  public:
    explicit LaunchedChild(std::shared_ptr<ChildState> state) : state_(std::move(state)) {}

    bool isRunning() const override { return state_->running; }

    void terminate() override {
        if (!state_->running) {
            return;
        }
        if (state_->pidfd.valid()) {
            signalThroughPidfd(state_->pidfd.get(), SIGTERM);
        } else {
            kill(state_->pid, SIGTERM);
        }
    }

  private:
    std::shared_ptr<ChildState> state_;
};

void childEnded(GPid, gint, gpointer data) {
    auto& state = *static_cast<std::shared_ptr<ChildState>*>(data);
    state->running = false;
    state->pidfd.reset();
    auto onExit = std::exchange(state->onExit, nullptr);
    if (onExit) {
        onExit();
    }
}

void forgetChild(gpointer data) {
    delete static_cast<std::shared_ptr<ChildState>*>(data);
}

}  // namespace

std::variant<std::unique_ptr<platform::ChildProcess>, platform::LaunchFailure>
ChildProcesses::launch(const platform::ChildProcessSpec& child, std::function<void()> onExit) {
    ExecPlan plan(child.executable, child.arguments);
    plan.setEnvironment(child.environment);
    plan.workingDirectory = child.workingDirectory;
    FileDescriptor output;
    if (child.outputFile) {
        output = aboveStandardStreams(
            FileDescriptor(open(child.outputFile->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)));
        if (!output.valid()) {
            g_debug("Child output stays with the shell: %s: %s", child.outputFile->c_str(),
                    g_strerror(errno));
        }
        plan.output = output.get();
    }

    auto spawned = spawn(plan);
    if (auto* failure = std::get_if<std::string>(&spawned)) {
        g_debug("%s", failure->c_str());
        return platform::LaunchFailure{.description = *failure};
    }
    auto state = std::make_shared<ChildState>();
    state->pid = std::get<pid_t>(spawned);
    state->pidfd = FileDescriptor(openPidfd(state->pid));
    state->onExit = std::move(onExit);
    // The watch reaps the child and holds the state until it has reported the exit.
    g_child_watch_add_full(G_PRIORITY_DEFAULT, state->pid, childEnded,
                           new std::shared_ptr<ChildState>(state), forgetChild);
    return std::make_unique<LaunchedChild>(std::move(state));
}

std::optional<int> ChildProcesses::runAndWait(const std::string& executable,
                                              const std::vector<std::string>& arguments) {
    FileDescriptor nowhere =
        aboveStandardStreams(FileDescriptor(open("/dev/null", O_RDWR | O_CLOEXEC)));
    if (!nowhere.valid()) {
        g_debug("Could not open /dev/null: %s", g_strerror(errno));
        return std::nullopt;
    }
    ExecPlan plan(executable, arguments);
    plan.input = nowhere.get();
    plan.output = nowhere.get();
    auto spawned = spawn(plan);
    if (auto* failure = std::get_if<std::string>(&spawned)) {
        g_debug("%s", failure->c_str());
        return std::nullopt;
    }
    // Waiting for this pid only leaves the child watches of other children alone.
    int status = 0;
    if (!reap(std::get<pid_t>(spawned), &status) || !WIFEXITED(status)) {
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

}  // namespace hearthmill::gtk
