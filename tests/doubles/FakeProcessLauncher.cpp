/*
 * Simulates child processes on the queue's virtual time, with no real process behind them. The
 * launcher and the handle it returns share one FakeChild, so a test can still inspect or end a
 * child after the handle is gone. Signals sent through the handle reach FakeChild, whose end
 * method clears running at once and queues the exit notice. One-off runs skip FakeChild and queue
 * just their scripted status.
 */
#include "doubles/FakeProcessLauncher.h"

namespace hearthmill::test {

namespace {

class FakeChildProcess final : public platform::ChildProcess {
  public:
    explicit FakeChildProcess(std::shared_ptr<FakeChild> child) : child_(std::move(child)) {
        child_->handleHeld = true;
    }
    // Dropping the handle only sets flags; the child keeps running until something calls end.
    ~FakeChildProcess() override {
        child_->handleHeld = false;
        child_->released = true;
    }
    FakeChildProcess(const FakeChildProcess&) = delete;
    FakeChildProcess& operator=(const FakeChildProcess&) = delete;
    bool isRunning() const override { return child_->running; }
    void terminate() override { child_->receiveTerminate(); }
    void kill() override { child_->receiveKill(); }

  private:
    std::shared_ptr<FakeChild> child_;
};

}  // namespace

void FakeChild::end(platform::ChildExit how) {
    // A second end is ignored, without a log entry or another notice.
    if (!running) {
        return;
    }
    running = false;
    log_.record("child.exit");
    // The captured shared pointer keeps the child alive until its notice has run; this needs a
    // child owned by a shared_ptr.
    queue_.async([self = shared_from_this(), how] {
        ++self->exitNoticeCount;
        if (self->exitNoticeCount == 1 && self->onExit_) {
            self->onExit_(how);
        }
    });
}

void FakeChild::endAfter(double seconds, platform::ChildExit how) {
    // Whether the child still runs is checked when the time comes. After a terminate at 0 and a
    // kill at 0.05, the end due at 0.1 does nothing and the exit code stays 9.
    queue_.asyncAfter(seconds, [self = shared_from_this(), how] { self->end(how); });
}

void FakeChild::receiveTerminate() {
    ++terminateCount;
    log_.record("child.terminate");
    if (running && !ignoresTerminate) {
        endAfter(endsAfterTerminate, {.signaled = true, .code = 15});
    }
}

void FakeChild::receiveKill() {
    ++killCount;
    log_.record("child.kill");
    end({.signaled = true, .code = 9});
}

std::variant<std::unique_ptr<platform::ChildProcess>, platform::LaunchFailure>
FakeProcessLauncher::launch(const platform::ChildProcessOptions& spec,
                            std::function<void(const platform::ChildExit&)> onExit) {
    // Recorded before the failure check, so a failed launch appears in launches but not in
    // children.
    launches.push_back(spec);
    log_.record("process.launch " + spec.executable);
    if (launchFailure) {
        return platform::LaunchFailure{*launchFailure};
    }
    auto child = std::make_shared<FakeChild>(log_, queue_, spec, std::move(onExit));
    child->ignoresTerminate = childrenIgnoreTerminate;
    child->endsAfterTerminate = childrenEndAfterTerminate;
    children.push_back(child);
    return std::make_unique<FakeChildProcess>(child);
}

void FakeProcessLauncher::run(const std::string& executable,
                              const std::vector<std::string>& arguments,
                              std::function<void(std::optional<int>)> done) {
    runs.push_back({executable, arguments});
    std::string event = "process.run " + executable;
    for (const auto& argument : arguments) {
        event += " " + argument;
    }
    log_.record(event);
    // The status is captured now, so changing runStatus later affects only later runs.
    queue_.asyncAfter(runDuration, [this, executable, status = runStatus, done = std::move(done)] {
        ++runsAnswered;
        log_.record("process.ran " + executable);
        done(status);
    });
}

}  // namespace hearthmill::test
