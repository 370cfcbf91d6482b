#include "platform/gtk/SoftwareRendering.h"

#include "platform/gtk/ShellOnlyEnvironment.h"

#include <glib.h>

namespace hearthmill::gtk {

bool hardwareAccelerationWanted() {
    const char* accelerated = g_getenv("HEARTHMILL_HARDWARE_ACCELERATION");
    return accelerated && g_str_equal(accelerated, "1");
}

void avoidUnusedGraphicsDrivers() {
    if (hardwareAccelerationWanted()) {
        return;
    }
    setForTheShellAloneUnlessGiven("GDK_GL", "disable");
    setForTheShellAloneUnlessGiven("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
    // A device named ends the search for one; the web process, finding no GPU there, opens the
    // surfaceless display it falls back to where there is none.
    setForTheShellAloneUnlessGiven("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null");
}

}  // namespace hearthmill::gtk
