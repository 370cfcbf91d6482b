#pragma once

#include <glib.h>

#include <string>
#include <vector>

namespace hearthmill::gtk {

// The web view draws without the GPU unless HEARTHMILL_HARDWARE_ACCELERATION=1: on these pages
// it renders the same, and the web process needs about a third of the memory (bench/run memory).
bool hardwareAccelerationWanted();

// Called before the toolkit starts, while no other thread runs. Drawing without the GPU, no
// process of the shell needs OpenGL, yet GTK probes it when it opens the display and WebKit sets
// up its DMA-BUF renderer; each loads the GL driver into the UI process for nothing (some 4 MiB
// together). Switches the user set stay as they are.
void avoidUnusedGraphicsDrivers();

// The variables set above for the shell's own processes, which programs it starts for the user
// (the browser, the logger) do not inherit.
const std::vector<std::string>& variablesForTheShellAlone();

// This process's environment without those variables.
GStrv environmentForOtherPrograms();

}  // namespace hearthmill::gtk
