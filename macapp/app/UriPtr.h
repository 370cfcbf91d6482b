#pragma once

#include <glib.h>

#include <memory>

namespace hearthmill {

// The one owner of a parsed or built GUri.
struct UriUnref {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriUnref>;

}  // namespace hearthmill
