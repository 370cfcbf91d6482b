#pragma once

namespace hearthmill::gtk {

// The web view draws without the GPU unless HEARTHMILL_HARDWARE_ACCELERATION=1: on these pages
// it renders the same, and the web process needs about a third of the memory (bench/run memory).
bool hardwareAccelerationWanted();

// Called before the toolkit starts, while no other thread runs. Drawing without the GPU, the UI
// process needs no OpenGL, yet three things would load the GL driver (Mesa, with its LLVM) into
// it: GTK probes OpenGL when it opens the display, WebKit sets up its DMA-BUF renderer, and
// WebKit opens an EGL display to find the GPU's render node it hands each web process. Together
// some 24 MiB and, on the main thread before the first page, some 50 ms. The web process still
// opens its own EGL display, which it cannot do without. Switches the user set stay as they are;
// programs started for the user inherit none of these.
void avoidUnusedGraphicsDrivers();

}  // namespace hearthmill::gtk
