#pragma once

#include <gtk/gtk.h>

#include "platform/Alert.h"

namespace hearthmill::gtk {

// Moves a message dialog's detail text into a scrolled, selectable, left-aligned monospace
// area, so that a log reads as it was written.
void showDetailAsLog(GtkWidget* dialog);

// Adds a button that runs its action and leaves the dialog open; added before the dialog's
// other buttons, it stands left of them. The action's notes appear under the message.
void addSideButton(GtkWidget* dialog, const platform::AlertSideButton& button);

}  // namespace hearthmill::gtk
