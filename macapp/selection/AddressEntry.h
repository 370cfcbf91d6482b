#pragma once

#include <optional>
#include <string>

#include "app/Url.h"

namespace hearthmill {

// The address typed into the dialog: trimmed, "http://" put in front when it names no scheme,
// and normalised. Nothing when it is empty (then `empty` is set) or forms no address with a host.
std::optional<Url> addressFromEntry(const std::string& entry, bool& empty);

}  // namespace hearthmill
