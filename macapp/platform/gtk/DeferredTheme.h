#pragma once

namespace hearthmill::gtk {

// GTK parses its theme's CSS, some 20 ms for Adwaita, when the screen's settings are first made,
// and WebKit reads those settings before it launches the web process: on the way to the first
// page. The shell starts with an empty theme instead and loads the desktop's once the web process
// is launching, while that process links and the UI has nothing else to do. Nothing is drawn
// before: the window and any alert of the launch are styled again before they are first shown.
// The web process itself loads no GTK theme.
//
// Called before the toolkit starts, while no other thread runs; a theme the user chose with
// GTK_THEME stays, and programs started for the user do not inherit the empty one.
void startWithEmptyTheme();

// Loads the desktop's theme if the shell started with the empty one; once, later calls do
// nothing.
void loadDesktopTheme();

}  // namespace hearthmill::gtk
