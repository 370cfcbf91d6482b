#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/ChildProcesses.h"
#include "platform/gtk/ShellOnlyEnvironment.h"
#include "platform/gtk/StartUpMark.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

namespace {

// Read by the child between fork and exec, where only async-signal-safe calls are allowed.
struct ChildSetup {
    pid_t parent = 0;
    // The child writes its pid here: the handle needs it for the group even when the child has
    // already ended and been reaped by the time the spawn returns.
    int pidReport = -1;
};

void prepareChild(gpointer data) {
    const auto& setup = *static_cast<const ChildSetup*>(data);
    // A server must not inherit what the shell ignores or blocks, or it could not be stopped.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int signalNumber = 1; signalNumber < _NSIG; ++signalNumber) {
        sigaction(signalNumber, &byDefault, nullptr);
    }
    // Its own group, so a stop reaches whatever it starts and stays in the group.
    setpgid(0, 0);
    pid_t self = getpid();
    while (write(setup.pidReport, &self, sizeof self) < 0 && errno == EINTR) {
    }
    // A crashed shell must not leave its server behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (getppid() != setup.parent) {
        // The shell ended before the death signal was armed.
        raise(SIGTERM);
        _exit(128 + SIGTERM);
    }
}

// No handler of the shell may run in the child before it has reset them all; the spawn returns
// once the child has become the program.
class AllSignalsHeld {
  public:
    AllSignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous_);
    }
    ~AllSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    AllSignalsHeld(const AllSignalsHeld&) = delete;
    AllSignalsHeld& operator=(const AllSignalsHeld&) = delete;

  private:
    sigset_t previous_;
};

struct Spawned {
    GObjectPtr<GSubprocess> process;
    pid_t pid = 0;
};

// The running child, or what went wrong with no child left.
std::variant<Spawned, std::string> spawn(GSubprocessLauncher* launcher,
                                         const std::string& executable,
                                         const std::vector<std::string>& arguments) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return "Could not run " + executable + ": " + g_strerror(errno);
    }
    FileDescriptor readEnd(ends[0]);
    FileDescriptor writeEnd(ends[1]);
    ChildSetup setup{.parent = getpid(), .pidReport = writeEnd.get()};
    g_subprocess_launcher_set_child_setup(launcher, prepareChild, &setup, nullptr);

    std::vector<const gchar*> argv{executable.c_str()};
    for (const auto& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);
    g_autoptr(GError) error = nullptr;
    Spawned spawned;
    {
        AllSignalsHeld held;
        spawned.process.reset(g_subprocess_launcher_spawnv(launcher, argv.data(), &error));
    }
    if (!spawned.process) {
        return std::string(error->message);
    }
    writeEnd.reset();
    while (read(readEnd.get(), &spawned.pid, sizeof spawned.pid) < 0 && errno == EINTR) {
    }
    return spawned;
}

platform::ChildExit exitOf(GSubprocess* process) {
    if (g_subprocess_get_if_signaled(process)) {
        return {.signaled = true, .code = g_subprocess_get_term_sig(process)};
    }
    return {.signaled = false, .code = g_subprocess_get_exit_status(process)};
}

// Shared by the handle and the pending wait, so the exit is still reported after the handle
// has gone.
struct ChildState {
    GObjectPtr<GSubprocess> process;
    pid_t group = 0;
    bool running = true;
    std::function<void(const platform::ChildExit&)> onExit;
};

class LaunchedChild : public platform::ChildProcess {
  public:
    explicit LaunchedChild(std::shared_ptr<ChildState> state) : state_(std::move(state)) {}
    ~LaunchedChild() override { kill(); }
    LaunchedChild(const LaunchedChild&) = delete;
    LaunchedChild& operator=(const LaunchedChild&) = delete;

    bool isRunning() const override { return state_->running; }

    void terminate() override { signalAll(SIGTERM); }

    void kill() override { signalAll(SIGKILL); }

  private:
    void signalAll(int signalNumber) {
        // The child itself by its reaping-safe handle (a no-op once it has been reaped), then the
        // group it leads. A group's id stays taken while any member lives, so after the leader
        // is gone the signal can only reach what it left behind.
        g_subprocess_send_signal(state_->process.get(), signalNumber);
        // Never 0 or 1 here: kill(0) would reach the shell's own group, kill(-1) everyone.
        if (state_->group > 1) {
            ::kill(-state_->group, signalNumber);
        }
    }

    std::shared_ptr<ChildState> state_;
};

void childEnded(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<ChildState>> held(
        static_cast<std::shared_ptr<ChildState>*>(data));
    auto& state = **held;
    g_subprocess_wait_finish(G_SUBPROCESS(source), result, nullptr);
    state.running = false;
    auto onExit = std::exchange(state.onExit, nullptr);
    if (onExit) {
        onExit(exitOf(G_SUBPROCESS(source)));
    }
}

}  // namespace

std::variant<std::unique_ptr<platform::ChildProcess>, platform::LaunchFailure>
ChildProcesses::launch(const platform::ChildProcessOptions& child,
                       std::function<void(const platform::ChildExit&)> onExit) {
    FileDescriptor output;
    if (child.outputFile) {
        output.reset(open(child.outputFile->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        if (!output.valid()) {
            g_debug("Child output stays with the shell: %s: %s", child.outputFile->c_str(),
                    g_strerror(errno));
        }
    }
    GObjectPtr<GSubprocessLauncher> launcher(g_subprocess_launcher_new(
        output.valid() ? G_SUBPROCESS_FLAGS_STDERR_MERGE : G_SUBPROCESS_FLAGS_NONE));
    if (output.valid()) {
        g_subprocess_launcher_take_stdout_fd(launcher.get(), output.release());
    }
    if (!child.workingDirectory.empty()) {
        g_subprocess_launcher_set_cwd(launcher.get(), child.workingDirectory.c_str());
    }
    std::vector<std::string> variables;
    for (const auto& [name, value] : child.environment) {
        variables.push_back(name + "=" + value);
    }
    std::vector<const gchar*> environment;
    for (const auto& variable : variables) {
        environment.push_back(variable.c_str());
    }
    environment.push_back(nullptr);
    g_subprocess_launcher_set_environ(launcher.get(), const_cast<gchar**>(environment.data()));

    auto spawned = spawn(launcher.get(), child.executable, child.arguments);
    if (auto* failure = std::get_if<std::string>(&spawned)) {
        g_debug("%s", failure->c_str());
        return platform::LaunchFailure{.description = *failure};
    }
    markStartUp("child spawned", child.executable.c_str());
    auto state = std::make_shared<ChildState>();
    state->process = std::move(std::get<Spawned>(spawned).process);
    state->group = std::get<Spawned>(spawned).pid;
    state->onExit = std::move(onExit);
    g_subprocess_wait_async(state->process.get(), nullptr, childEnded,
                            new std::shared_ptr<ChildState>(state));
    return std::make_unique<LaunchedChild>(std::move(state));
}

void ChildProcesses::run(const std::string& executable, const std::vector<std::string>& arguments,
                         std::function<void(std::optional<int>)> done) {
    using Done = std::function<void(std::optional<int>)>;
    GObjectPtr<GSubprocessLauncher> launcher(g_subprocess_launcher_new(
        GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE)));
    // A check of the user's program runs it as the user would, without the shell's own switches.
    g_auto(GStrv) environment = environmentForOtherPrograms();
    g_subprocess_launcher_set_environ(launcher.get(), environment);
    auto spawned = spawn(launcher.get(), executable, arguments);
    if (auto* failure = std::get_if<std::string>(&spawned)) {
        g_debug("%s", failure->c_str());
        // Answered from the loop, as an end would be: the caller is never re-entered.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            +[](gpointer data) -> gboolean {
                (*static_cast<Done*>(data))(std::nullopt);
                return G_SOURCE_REMOVE;
            },
            new Done(std::move(done)), +[](gpointer data) { delete static_cast<Done*>(data); });
        return;
    }
    markStartUp("command spawned", executable.c_str());
    // The wait's task holds its own reference to the process until it has been reaped.
    g_subprocess_wait_async(
        std::get<Spawned>(spawned).process.get(), nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Done> answer(static_cast<Done*>(data));
            auto* process = G_SUBPROCESS(source);
            bool ended = g_subprocess_wait_finish(process, result, nullptr);
            markStartUp("command ended");
            (*answer)(ended && g_subprocess_get_if_exited(process)
                          ? std::optional<int>(g_subprocess_get_exit_status(process))
                          : std::nullopt);
        },
        new Done(std::move(done)));
}

}  // namespace hearthmill::gtk
