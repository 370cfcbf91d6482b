/*
 * Names set here go into one process-wide list, which is later subtracted from a copy of the
 * environment.
 */
#include "platform/gtk/ShellOnlyEnvironment.h"

namespace hearthmill::gtk {

namespace {

std::vector<std::string>& setByTheShell() {
    static std::vector<std::string> names;
    return names;
}

}  // namespace

void setForTheShellAloneUnlessGiven(const char* name, const char* value) {
    // A variable that exists but is empty counts as given, and a failed g_setenv records nothing.
    if (!g_getenv(name) && g_setenv(name, value, FALSE)) {
        setByTheShell().emplace_back(name);
    }
}

const std::vector<std::string>& variablesForTheShellAlone() {
    return setByTheShell();
}

GStrv environmentForOtherPrograms() {
    // A copy the caller must free with g_strfreev; this process keeps its variables.
    GStrv environment = g_get_environ();
    for (const std::string& name : setByTheShell()) {
        environment = g_environ_unsetenv(environment, name.c_str());
    }
    return environment;
}

}  // namespace hearthmill::gtk
