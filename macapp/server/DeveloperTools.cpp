// Whether the system interpreter can run at all.
#include "app/AppDelegate.h"

namespace hearthmill {

void AppDelegate::developerToolsPresent(std::function<void(bool)> answer) {
    // A check that cannot even start counts as a missing interpreter.
    platform.processes.run(
        "/usr/bin/python3", {"--version"},
        [answer = std::move(answer)](std::optional<int> status) { answer(status == 0); });
}

}  // namespace hearthmill
