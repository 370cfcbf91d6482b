#pragma once

#include "platform/ChildProcess.h"

namespace hearthmill::gtk {

// Child processes by fork and exec, their ends seen through GLib child watches on the
// default main context.
class ChildProcesses : public platform::ProcessLauncher {
  public:
    ChildProcesses() = default;
    ChildProcesses(const ChildProcesses&) = delete;
    ChildProcesses& operator=(const ChildProcesses&) = delete;

    std::variant<std::unique_ptr<platform::ChildProcess>, platform::LaunchFailure> launch(
        const platform::ChildProcessSpec& child, std::function<void()> onExit) override;
    std::optional<int> runAndWait(const std::string& executable,
                                  const std::vector<std::string>& arguments) override;
};

}  // namespace hearthmill::gtk
