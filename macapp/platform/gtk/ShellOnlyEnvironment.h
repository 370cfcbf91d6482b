#pragma once

#include <glib.h>

#include <string>
#include <vector>

namespace hearthmill::gtk {

// Sets a variable meant for the shell's own processes (the UI and WebKit's helpers), unless the
// user gave it a value of their own, and notes it so programs started for the user do not
// inherit it. Called before the toolkit starts, while no other thread runs.
void setForTheShellAloneUnlessGiven(const char* name, const char* value);

// The variables set so, in the order they were set.
const std::vector<std::string>& variablesForTheShellAlone();

// This process's environment without those variables, for the programs the shell starts for the
// user (the server, the browser, the logger).
GStrv environmentForOtherPrograms();

}  // namespace hearthmill::gtk
