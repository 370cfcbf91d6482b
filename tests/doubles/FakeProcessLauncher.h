#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "doubles/EventLog.h"
#include "doubles/FakeMainQueue.h"
#include "platform/ChildProcess.h"

namespace hearthmill::test {

// A launched child as the test controls it; it outlives the shell's handle. Its end makes it
// not running at once and posts the exit notice to the main queue, so for a moment the child
// has ended while its notice is still pending, as with a real child. Logs "child.terminate",
// "child.kill" and "child.exit".
class FakeChild : public std::enable_shared_from_this<FakeChild> {
  public:
    FakeChild(EventLog& log, FakeMainQueue& queue, platform::ChildProcessOptions spec,
              std::function<void(const platform::ChildExit&)> onExit)
        : spec(std::move(spec)), log_(log), queue_(queue), onExit_(std::move(onExit)) {}

    // Ends the child now, the way given.
    void end(platform::ChildExit how = {});
    // Ends the child after the given virtual time.
    void endAfter(double seconds, platform::ChildExit how = {});
    // Receives SIGTERM.
    void receiveTerminate();
    // Receives SIGKILL, for itself and its process group.
    void receiveKill();

    const platform::ChildProcessOptions spec;
    bool running = true;
    int terminateCount = 0;
    int killCount = 0;
    int exitNoticeCount = 0;
    // Whether the shell still holds the child's handle.
    bool handleHeld = false;
    // The shell let go of its handle (which ends what is left of the child's group).
    bool released = false;
    // A child that ignores SIGTERM runs on; otherwise it ends this long after SIGTERM.
    bool ignoresTerminate = false;
    double endsAfterTerminate = 0.1;

  private:
    EventLog& log_;
    FakeMainQueue& queue_;
    std::function<void(const platform::ChildExit&)> onExit_;
};

// Starts FakeChild children, or fails as told; a run answers a scripted status on the queue,
// after a scripted virtual time. Logs "process.run <executable> <arguments>",
// "process.ran <executable>" and "process.launch <executable>".
class FakeProcessLauncher final : public platform::ProcessLauncher {
  public:
    struct Run {
        std::string executable;
        std::vector<std::string> arguments;
    };

    FakeProcessLauncher(EventLog& log, FakeMainQueue& queue) : log_(log), queue_(queue) {}

    std::variant<std::unique_ptr<platform::ChildProcess>, platform::LaunchFailure> launch(
        const platform::ChildProcessOptions& spec,
        std::function<void(const platform::ChildExit&)> onExit) override;
    void run(const std::string& executable, const std::vector<std::string>& arguments,
             std::function<void(std::optional<int>)> done) override;

    FakeChild& lastChild() const { return *children.back(); }

    // The status that a run answers; none stands for a program that could not run.
    std::optional<int> runStatus = 0;
    // How long a run takes in virtual time; by default it answers at the time it began, though
    // never from inside the call.
    double runDuration = 0;
    std::size_t runsAnswered = 0;
    // When set, every launch fails with this description.
    std::optional<std::string> launchFailure;
    // How new children treat SIGTERM.
    bool childrenIgnoreTerminate = false;
    double childrenEndAfterTerminate = 0.1;
    std::vector<Run> runs;
    std::vector<platform::ChildProcessOptions> launches;
    std::vector<std::shared_ptr<FakeChild>> children;

  private:
    EventLog& log_;
    FakeMainQueue& queue_;
};

}  // namespace hearthmill::test
