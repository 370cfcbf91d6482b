#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "artisan/UploadStop.h"
#include "platform/NotificationCenter.h"

namespace hearthmill {

// Why a chain stopped short, as the user reads it, in the chosen language.
std::string uploadStopReason(const UploadStop& stop);

// The desktop notification that this many recordings have not reached the server of that host
// yet, with why the last try stopped (none when not known).
platform::NotificationContent waitingRecordingsNotice(std::size_t count, const std::string& host,
                                                      const std::optional<UploadStop>& stop);

}  // namespace hearthmill
