#pragma once

#include <optional>
#include <string>

namespace hearthmill {

// The host of an address as the web engine keeps it (the URL standard's host parser), given
// the host as GLib's reading gives it: decoded, an IPv6 address without its brackets. An IPv4
// address in any form the engine reads (decimal, octal or hexadecimal parts, one to four of
// them, a trailing dot) becomes dotted decimal, an IPv6 address its shortest lower-case form,
// a name lower case. Nothing when the engine refuses the host. The IPv4 forms and the
// refused characters of names hold for the web's own schemes only (`specialScheme`).
std::optional<std::string> engineHost(const std::string& host, bool specialScheme);

// Whether the URL standard gives a scheme its host rules (http, https, ws, wss, ftp, file).
bool isSpecialScheme(const std::string& lowerCaseScheme);

}  // namespace hearthmill
