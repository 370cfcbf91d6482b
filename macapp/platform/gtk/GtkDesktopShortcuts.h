#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace hearthmill::gtk {

// The keys and mouse buttons a GNOME user expects besides the menus' own, none of them in a
// menu: Alt+Left, Alt+Right, XF86Back, XF86Forward and mouse buttons 8 and 9 go back and
// forward and F5 reloads (through the shell's own commands).
void installDesktopShortcuts(GtkApplication* application, WebKitWebView* view);

}  // namespace hearthmill::gtk
