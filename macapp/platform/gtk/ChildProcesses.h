#pragma once

#include "platform/ChildProcess.h"

namespace hearthmill::gtk {

// Child processes through GSubprocess, each leading a process group of its own; their ends are
// reported on the main context of the launch.
class ChildProcesses : public platform::ProcessLauncher {
  public:
    ChildProcesses() = default;
    ChildProcesses(const ChildProcesses&) = delete;
    ChildProcesses& operator=(const ChildProcesses&) = delete;

    std::variant<std::unique_ptr<platform::ChildProcess>, platform::LaunchFailure> launch(
        const platform::ChildProcessOptions& child,
        std::function<void(const platform::ChildExit&)> onExit) override;
    void run(const std::string& executable, const std::vector<std::string>& arguments,
             std::function<void(std::optional<int>)> done) override;
};

}  // namespace hearthmill::gtk
