#pragma once

#include <optional>
#include <string>

#include "app/Url.h"

namespace hearthmill {

// The address typed into the dialog: trimmed, "http://" put in front when it names no scheme,
// and normalised. Nothing when it is empty (then `empty` is set) or is no server address.
std::optional<Url> addressFromEntry(const std::string& entry, bool& empty);

// The address a stored "serverURL" text gives: normalised, and only when it can name a server.
// The file is outside input: anything else (a script, a local file, a custom scheme) is none.
std::optional<Url> addressFromSetting(const std::string& stored);

// Whether an address can name a server: http or https, with a host that is an IP literal or a
// host name.
bool isServerAddressForm(const Url& url);

}  // namespace hearthmill
