#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace hearthmill::platform {

using Environment = std::map<std::string, std::string>;

struct ChildProcessOptions {
    std::string executable;
    std::vector<std::string> arguments;
    std::string workingDirectory;
    // The child's whole environment.
    Environment environment;
    // Standard output and standard error both go to this file when it can be opened for
    // writing; otherwise they are inherited. Standard input is always /dev/null.
    std::optional<std::string> outputFile;
};

// How a child ended: the status it exited with, or the signal that ended it.
struct ChildExit {
    bool signaled = false;
    // The exit status, or the signal's number when signaled.
    int code = 0;
};

class ChildProcess {
  public:
    virtual ~ChildProcess() = default;
    // True until the child has been seen to end.
    virtual bool isRunning() const = 0;
    // Sends SIGTERM to the child's process group, which it leads from its start.
    virtual void terminate() = 0;
    // Sends SIGKILL to the process group, also after the child itself has ended. Ending the
    // handle does the same, so nothing the child started and left in its group runs on.
    virtual void kill() = 0;
};

struct LaunchFailure {
    std::string description;
};

class ProcessLauncher {
  public:
    virtual ~ProcessLauncher() = default;
    // Starts the child in a process group of its own; onExit runs on the main queue once, when
    // it has ended.
    virtual std::variant<std::unique_ptr<ChildProcess>, LaunchFailure> launch(
        const ChildProcessOptions& spec, std::function<void(const ChildExit&)> onExit) = 0;
    // Runs a program with its output discarded, without waiting for it: done gets its exit
    // status on the main queue once it has ended, or none when it could not run or did not
    // exit normally. Always later, never from inside this call.
    virtual void run(const std::string& executable, const std::vector<std::string>& arguments,
                     std::function<void(std::optional<int>)> done) = 0;
};

}  // namespace hearthmill::platform
