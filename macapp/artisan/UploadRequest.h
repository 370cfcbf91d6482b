#pragma once

#include <optional>
#include <string>

#include "app/Url.h"
#include "artisan/UploadStop.h"
#include "platform/CookieStore.h"
#include "platform/HttpSession.h"

namespace hearthmill {

// How long one upload may go without a byte sent or received before the chain gives up on it.
constexpr double uploadTimeoutSeconds = 60;

// The address a recording of this name is posted to: the server's path followed by
// "inbox/upload", with the single query item "name".
std::optional<std::string> uploadAddress(const Url& server, const std::string& fileName);

// The POST of one recording file, its body streamed from the file; none when no request address
// can be formed from the server's.
std::optional<platform::HttpRequest> uploadRequest(const Url& server, const std::string& path,
                                                   const platform::HeaderFields& headers);

// What a chain makes of the outcome of one upload that took the given seconds: none when the
// server needs the recording no more (200, 400) and the chain goes on, otherwise why it stops.
std::optional<UploadStop> uploadStop(const std::optional<platform::HttpResponse>& response,
                                     double secondsTaken);

}  // namespace hearthmill
