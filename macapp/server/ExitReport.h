#pragma once

#include <string>

#include "platform/ChildProcess.h"

namespace hearthmill {

// What the alert about a server that ended by itself says: what the user can do about the end
// the log's tail tells of (a missing Python package: the commands that install it for the code
// folder), then the tail; with nothing logged, how the server ended.
std::string exitReportDetail(const std::string& tail, const platform::ChildExit& exit,
                             const std::string& codeFolder);

}  // namespace hearthmill
