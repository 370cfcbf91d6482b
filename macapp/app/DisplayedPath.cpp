/*
 * Turns a file name into showable text with GLib, copying the result before its buffer is freed.
 */
#include "app/DisplayedPath.h"

#include <glib.h>

namespace hearthmill {

std::string displayedPath(const std::string& path) {
    g_autofree gchar* name = g_filename_display_name(path.c_str());
    return name;
}

}  // namespace hearthmill
