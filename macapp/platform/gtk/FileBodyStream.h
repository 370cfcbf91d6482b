#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>

#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

// A regular file as a request body of exactly the length it had when it was opened; a link is
// never followed.
struct FileBody {
    GObjectPtr<GInputStream> stream;
    goffset length = 0;
};

// Reads complete on the calling thread: a file in the page cache answers at once, and GIO's
// own file stream would hop to a worker thread and back for every 8 KiB that libsoup sends.
// A file that ends before its length fails the read, so the request fails at once instead of
// leaving the server waiting for bytes that never come; bytes added after opening are not sent.
std::optional<FileBody> openFileBody(const std::string& path, GError** error);

}  // namespace hearthmill::gtk
