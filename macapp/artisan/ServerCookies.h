#pragma once

#include <string>
#include <vector>

#include "platform/CookieStore.h"

namespace hearthmill {

// The cookies set by exactly this host: domain equal to the host or to "." and the host. A
// parent domain's cookies stay behind, as do other hosts'.
std::vector<platform::Cookie> cookiesOfHost(const std::vector<platform::Cookie>& cookies,
                                            const std::string& host);

}  // namespace hearthmill
