#pragma once

#include <gtk/gtk.h>

#include <vector>

namespace hearthmill::gtk {

// The dialogs that are open now, so that the orderly termination can answer each as cancelled
// before the application ends, also while a nested modal loop runs.
class DialogRegistry {
  public:
    DialogRegistry() = default;
    ~DialogRegistry();
    DialogRegistry(const DialogRegistry&) = delete;
    DialogRegistry& operator=(const DialogRegistry&) = delete;
    DialogRegistry(DialogRegistry&&) = delete;
    DialogRegistry& operator=(DialogRegistry&&) = delete;

    // Tracked until the dialog is destroyed.
    void add(GtkDialog* dialog);
    // Answers every open dialog with GTK_RESPONSE_CANCEL, the newest first; from then on the
    // registry is closing.
    void cancelAll();
    // Whether the application is ending, so that no new dialog should open.
    bool closing() const { return closing_; }

  private:
    static void onDestroy(GtkWidget* dialog, DialogRegistry* registry);
    std::vector<GtkDialog*> open_;
    bool closing_ = false;
};

}  // namespace hearthmill::gtk
