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

struct ChildProcessSpec {
    std::string executable;
    std::vector<std::string> arguments;
    std::string workingDirectory;
    // The child's whole environment.
    Environment environment;
    // Standard output and standard error both go to this file when it can be opened for
    // writing; otherwise they are inherited.
    std::optional<std::string> outputFile;
};

class ChildProcess {
  public:
    virtual ~ChildProcess() = default;
    // True until the child has been seen to end.
    virtual bool isRunning() const = 0;
    // Sends SIGTERM.
    virtual void terminate() = 0;
};

struct LaunchFailure {
    std::string description;
};

class ProcessLauncher {
  public:
    virtual ~ProcessLauncher() = default;
    // Starts the child; onExit runs on the main queue once, when it has ended.
    virtual std::variant<std::unique_ptr<ChildProcess>, LaunchFailure> launch(
        const ChildProcessSpec& spec, std::function<void()> onExit) = 0;
    // Runs a program with its output discarded and waits for it; the exit status, or none
    // when it could not run or did not exit normally.
    virtual std::optional<int> runAndWait(const std::string& executable,
                                          const std::vector<std::string>& arguments) = 0;
};

}  // namespace hearthmill::platform
