#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Alert.h"
#include "platform/gtk/DialogRegistry.h"

namespace hearthmill::gtk {

// Notes the window's first drawn frame: a sheet of a window not yet on screen waits for it, so
// that the window system knows the parent when it places the sheet.
void followFirstFrame(GtkWindow* window);

// A message box for the alert, transient for the parent; buttons laid out as GTK dialogs are,
// the first (default) button at the right end.
GtkWidget* newMessageDialog(GtkWindow* parent, const platform::AlertOptions& alert);

// The result of a response of a dialog built by newMessageDialog.
platform::AlertResult alertResult(GtkWidget* dialog, int response);

// Shows the box as a sheet of its window (holding up the window's content, not the menus) and
// returns at once; done runs once, at once as cancelled when the application is ending.
void beginWindowModalAlert(GtkWindow* parent, const platform::AlertOptions& alert,
                           DialogRegistry& registry,
                           std::function<void(platform::AlertResult)> done);

// A file chooser as a sheet of its window, like the box above.
void beginOpenPanel(GtkWindow* parent, const platform::OpenPanelOptions& panel,
                    DialogRegistry& registry,
                    std::function<void(std::optional<std::vector<std::string>>)> done);

// A save dialog as a sheet of its window, in the user's Download folder (else the home
// folder); it asks before a chosen file is replaced.
void beginSavePanel(GtkWindow* parent, const platform::SavePanelOptions& panel,
                    DialogRegistry& registry, std::function<void(std::optional<std::string>)> done);

// The folder a save dialog starts in.
std::string downloadFolder();

}  // namespace hearthmill::gtk
