#include "platform/gtk/GtkDesktopShortcuts.h"

#include <string>
#include <vector>

namespace hearthmill::gtk {

namespace {

constexpr guint backButton = 8;
constexpr guint forwardButton = 9;

// Adds keys to an application action's own, when the shell has that action.
void addAccelerators(GtkApplication* application, const char* action,
                     std::vector<std::string> extra) {
    if (!g_action_map_lookup_action(G_ACTION_MAP(application), action)) {
        return;
    }
    std::string detailed = std::string("app.") + action;
    g_auto(GStrv) current = gtk_application_get_accels_for_action(application, detailed.c_str());
    std::vector<std::string> keys;
    for (char** key = current; key && *key; ++key) {
        keys.emplace_back(*key);
    }
    keys.insert(keys.end(), extra.begin(), extra.end());
    std::vector<const char*> texts;
    for (const auto& key : keys) {
        texts.push_back(key.c_str());
    }
    texts.push_back(nullptr);
    gtk_application_set_accels_for_action(application, detailed.c_str(), texts.data());
}

gboolean onButtonPress(GtkWidget*, GdkEventButton* event, GtkApplication* application) {
    if (event->button != backButton && event->button != forwardButton) {
        return FALSE;
    }
    // Only the first press of a double click acts; the page never sees these buttons.
    if (event->type == GDK_BUTTON_PRESS) {
        const char* action = event->button == backButton ? "goBack" : "goForward";
        if (g_action_map_lookup_action(G_ACTION_MAP(application), action)) {
            g_action_group_activate_action(G_ACTION_GROUP(application), action, nullptr);
        }
    }
    return TRUE;
}

}  // namespace

void installDesktopShortcuts(GtkApplication* application, WebKitWebView* view) {
    addAccelerators(application, "goBack", {"<Alt>Left", "Back"});
    addAccelerators(application, "goForward", {"<Alt>Right", "Forward"});
    addAccelerators(application, "reload", {"F5"});
    // Connected before WebKit's own handler runs, so the view does not act on them too.
    g_signal_connect_object(view, "button-press-event", G_CALLBACK(onButtonPress), application,
                            GConnectFlags(0));
}

}  // namespace hearthmill::gtk
