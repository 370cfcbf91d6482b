#include "platform/gtk/GtkBundleIcon.h"

#include <gtk/gtk.h>

namespace hearthmill::gtk {

namespace {
// The sizes a window manager or task bar picks from.
constexpr int windowIconSizes[] = {16, 24, 32, 48, 64, 128};
}  // namespace

void useApplicationIcon(const std::string& iconName, const std::string& resourceFolder) {
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    if (!theme) {
        return;
    }
    if (gtk_icon_theme_has_icon(theme, iconName.c_str()) || resourceFolder.empty()) {
        gtk_window_set_default_icon_name(iconName.c_str());
        return;
    }
    // An icon file directly in a search folder is found by name (as the About dialog's logo
    // asks for it), but a window takes by name only a theme's icons: give it the pictures.
    gtk_icon_theme_append_search_path(theme, resourceFolder.c_str());
    GList* icons = nullptr;
    for (int size : windowIconSizes) {
        if (GdkPixbuf* icon = gtk_icon_theme_load_icon(theme, iconName.c_str(), size,
                                                       GTK_ICON_LOOKUP_FORCE_SIZE, nullptr)) {
            icons = g_list_append(icons, icon);
        }
    }
    if (icons) {
        gtk_window_set_default_icon_list(icons);
    }
    g_list_free_full(icons, g_object_unref);
}

}  // namespace hearthmill::gtk
