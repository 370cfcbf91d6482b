#pragma once

#include <optional>
#include <string>

#include "platform/PrintSystem.h"

namespace hearthmill {

// A label size in millimetres such as "62x29" as a paper size in points, or none.
std::optional<platform::PaperSize> paper(const std::string& text);

}  // namespace hearthmill
