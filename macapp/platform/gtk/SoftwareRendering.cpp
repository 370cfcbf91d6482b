#include "platform/gtk/SoftwareRendering.h"

namespace hearthmill::gtk {

namespace {

std::vector<std::string> setByTheShell;

void setUnlessGiven(const char* name, const char* value) {
    if (!g_getenv(name) && g_setenv(name, value, FALSE)) {
        setByTheShell.emplace_back(name);
    }
}

}  // namespace

bool hardwareAccelerationWanted() {
    const char* accelerated = g_getenv("HEARTHMILL_HARDWARE_ACCELERATION");
    return accelerated && g_str_equal(accelerated, "1");
}

void avoidUnusedGraphicsDrivers() {
    if (hardwareAccelerationWanted()) {
        return;
    }
    setUnlessGiven("GDK_GL", "disable");
    setUnlessGiven("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
}

const std::vector<std::string>& variablesForTheShellAlone() {
    return setByTheShell;
}

GStrv environmentForOtherPrograms() {
    GStrv environment = g_get_environ();
    for (const std::string& name : setByTheShell) {
        environment = g_environ_unsetenv(environment, name.c_str());
    }
    return environment;
}

}  // namespace hearthmill::gtk
