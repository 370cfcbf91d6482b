#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/Url.h"
#include "artisan/RecordingSelection.h"
#include "platform/CookieStore.h"

namespace hearthmill {

// Where an upload chain stands: the recordings still to send (oldest first) and what the whole
// chain keeps for its life.
struct UploadChain {
    std::shared_ptr<const std::vector<Recording>> recordings;
    // The recording that this step sends.
    std::size_t next = 0;
    Url server;
    platform::HeaderFields headers;
    // The user default holding the server's upload mark.
    std::string markKey;
    // How many recordings the server reported saved so far.
    int added = 0;
};

// The user default holding the upload mark of this server.
std::string uploadMarkKey(const Url& server);

}  // namespace hearthmill
