#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hearthmill {

// Only the end of a log can reach its tail; a huge log is never read whole. Reading one byte
// more tells whether anything before the kept end was left out.
inline constexpr std::size_t logTailBytes = std::size_t{64} * 1024;

// What the user is shown of a log's end: its last 12 lines that are not empty, from its last
// 64 KiB without the line cut at their start, as valid UTF-8, each line clipped to 500
// characters.
std::string tailOfLog(std::string_view logEnd);

}  // namespace hearthmill
