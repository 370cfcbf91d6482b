// Whether the system interpreter can run at all.
#include "app/AppDelegate.h"

namespace hearthmill {

bool AppDelegate::developerToolsPresent() {
    // A check that cannot even start counts as missing tools.
    return platform.processes.runAndWait("/usr/bin/python3", {"--version"}) == 0;
}

}  // namespace hearthmill
