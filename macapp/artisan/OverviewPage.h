#pragma once

#include <string>

namespace hearthmill {

// Hand-split query: g_uri_parse_params keeps the last "tab" and rejects items without "=".
// Whether the address is the server's root page showing the overview: no "tab" query item, or
// the first one equal to "overview".
bool showsOverview(const std::string& url);

}  // namespace hearthmill
