#include "platform/gtk/GtkBundleIcon.h"

#include <gtk/gtk.h>

#include <string_view>

namespace hearthmill::gtk {

void useApplicationIcon(const std::string& iconName, const std::string& resourceFolder) {
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    if (!theme) {
        return;
    }
    if (gtk_icon_theme_has_icon(theme, iconName.c_str()) || resourceFolder.empty()) {
        gtk_window_set_default_icon_name(iconName.c_str());
        return;
    }
    // An icon file directly in a search folder is found by name, as the About dialog's logo
    // asks for it.
    gtk_icon_theme_append_search_path(theme, resourceFolder.c_str());
    // A window takes by name only a theme's icons, so it gets the pictures, drawn when the
    // bundle was made: drawing the vector icon here would keep an SVG renderer of some 8 MiB
    // in memory for as long as the application runs.
    g_autofree char* folder = g_build_filename(resourceFolder.c_str(), "window-icons", nullptr);
    g_autoptr(GDir) pictures = g_dir_open(folder, 0, nullptr);
    g_autolist(GdkPixbuf) icons = nullptr;
    while (const char* name = pictures ? g_dir_read_name(pictures) : nullptr) {
        if (!std::string_view(name).ends_with(".png")) {
            continue;
        }
        g_autofree char* path = g_build_filename(folder, name, nullptr);
        if (GdkPixbuf* icon = gdk_pixbuf_new_from_file(path, nullptr)) {
            icons = g_list_append(icons, icon);
        }
    }
    if (icons) {
        gtk_window_set_default_icon_list(icons);
    }
}

}  // namespace hearthmill::gtk
