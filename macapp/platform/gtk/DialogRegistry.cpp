#include "platform/gtk/DialogRegistry.h"

#include <algorithm>

namespace hearthmill::gtk {

DialogRegistry::~DialogRegistry() {
    // A dialog that outlives the registry tells it nothing more.
    for (GtkDialog* dialog : open_) {
        g_signal_handlers_disconnect_by_data(dialog, this);
    }
}

void DialogRegistry::add(GtkDialog* dialog) {
    open_.push_back(dialog);
    g_signal_connect(dialog, "destroy", G_CALLBACK(onDestroy), this);
}

void DialogRegistry::onDestroy(GtkWidget* dialog, DialogRegistry* registry) {
    std::erase(registry->open_, GTK_DIALOG(dialog));
}

void DialogRegistry::cancelAll() {
    closing_ = true;
    // A response can close further dialogs, so take one at a time.
    auto remaining = open_;
    std::reverse(remaining.begin(), remaining.end());
    for (GtkDialog* dialog : remaining) {
        if (std::find(open_.begin(), open_.end(), dialog) != open_.end()) {
            gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
        }
    }
}

}  // namespace hearthmill::gtk
