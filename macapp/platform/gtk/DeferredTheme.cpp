#include "platform/gtk/DeferredTheme.h"

#include "platform/gtk/ShellOnlyEnvironment.h"

#include <gtk/gtk.h>

// Generated from theme/deferred-theme.gresource.xml.
void hearthmill_deferred_theme_register_resource();

namespace hearthmill::gtk {

namespace {

constexpr const char* emptyThemeName = "hearthmill-deferred";

}  // namespace

void startWithEmptyTheme() {
    if (g_getenv("GTK_THEME")) {
        return;
    }
    hearthmill_deferred_theme_register_resource();
    setForTheShellAloneUnlessGiven("GTK_THEME", emptyThemeName);
}

void loadDesktopTheme() {
    const char* theme = g_getenv("GTK_THEME");
    if (!theme || !g_str_equal(theme, emptyThemeName)) {
        return;
    }
    // Emptied, not removed: a new value stores one pointer in the environment, safe beside the
    // threads that read it, where a removal would move the variables after it. GTK takes an empty
    // name for none and then reads the desktop's setting, as it will again when that changes.
    g_setenv("GTK_THEME", "", TRUE);
    if (GtkSettings* settings = gtk_settings_get_default()) {
        // GtkSettings loads the theme again when the theme's name is announced.
        g_object_notify(G_OBJECT(settings), "gtk-theme-name");
    }
}

}  // namespace hearthmill::gtk
