#pragma once

#include <gtk/gtk.h>

#include <memory>

namespace hearthmill::gtk {

struct ToplevelDestroy {
    void operator()(GtkWidget* window) const {
        if (window != nullptr) {
            gtk_widget_destroy(window);
            g_object_unref(window);
        }
    }
};

// The one owner of a toplevel window, destroyed when its owner ends. GTK keeps its toplevels
// itself; the reference held here keeps the pointer valid after GTK destroyed it for its own
// reasons (its parent went), so it is never destroyed twice through a dangling pointer.
using ToplevelPtr = std::unique_ptr<GtkWidget, ToplevelDestroy>;

// Takes a new toplevel, which GTK already holds.
inline ToplevelPtr ownToplevel(GtkWidget* window) {
    return ToplevelPtr(GTK_WIDGET(g_object_ref(window)));
}

}  // namespace hearthmill::gtk
