#pragma once

#include <optional>
#include <string>

#include "app/Url.h"

namespace hearthmill {

// The address typed into the dialog: trimmed, "http://" put in front when it names no scheme,
// and normalised. Nothing when it is empty (then `empty` is set) or is no server address.
std::optional<Url> addressFromEntry(const std::string& entry, bool& empty);

// Whether an address can name a server: http or https, with a host that is an IP literal or a
// host name.
bool isServerAddressForm(const Url& url);

}  // namespace hearthmill
