#include "platform/gtk/GtkLogAlert.h"

#include <functional>
#include <memory>
#include <string>

#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

namespace {

// Outside the range of the dialog's own buttons and of GTK's predefined responses.
constexpr int sideButtonResponse = 1000;
constexpr int logWidth = 640;
constexpr int logHeight = 260;

struct SideAction {
    std::function<void(platform::AlertNote)> perform;
    // The note's two labels under the message, hidden until there is a note. Held here, so a
    // note that comes after the box has gone lands on labels nobody sees.
    std::shared_ptr<GtkWidget> message;
    std::shared_ptr<GtkWidget> selectable;
};

std::shared_ptr<GtkWidget> heldLabel(GtkWidget* label) {
    return {GTK_WIDGET(g_object_ref(label)), [](GtkWidget* widget) { g_object_unref(widget); }};
}

void onResponse(GtkDialog* dialog, int response, SideAction* action) {
    if (response != sideButtonResponse) {
        return;
    }
    // Whoever waits for the dialog's answer never hears of this button.
    g_signal_stop_emission_by_name(dialog, "response");
    if (action->perform) {
        action->perform([message = action->message, selectable = action->selectable](
                            const std::string& text, const std::string& selectableText) {
            gtk_label_set_text(GTK_LABEL(message.get()), text.c_str());
            gtk_label_set_text(GTK_LABEL(selectable.get()), selectableText.c_str());
            gtk_widget_show(message.get());
            gtk_widget_show(selectable.get());
        });
    }
}

GtkWidget* noteLabel(GtkWidget* area) {
    GtkWidget* label = gtk_label_new(nullptr);
    GtkLabel* asLabel = GTK_LABEL(label);
    gtk_label_set_line_wrap(asLabel, TRUE);
    gtk_label_set_max_width_chars(asLabel, 60);
    gtk_label_set_xalign(asLabel, 0);
    gtk_widget_set_no_show_all(label, TRUE);
    gtk_box_pack_start(GTK_BOX(area), label, FALSE, FALSE, 0);
    return label;
}

}  // namespace

void showDetailAsLog(GtkWidget* dialog) {
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    g_autoptr(GList) children = gtk_container_get_children(GTK_CONTAINER(area));
    // The message area holds the message, then the detail.
    GtkWidget* detail = nullptr;
    int labels = 0;
    for (GList* item = children; item; item = item->next) {
        if (GTK_IS_LABEL(item->data) && ++labels == 2) {
            detail = GTK_WIDGET(item->data);
        }
    }
    if (!detail || !*gtk_label_get_text(GTK_LABEL(detail))) {
        return;
    }
    GtkLabel* label = GTK_LABEL(detail);
    gtk_label_set_line_wrap(label, FALSE);
    gtk_label_set_max_width_chars(label, -1);
    gtk_label_set_justify(label, GTK_JUSTIFY_LEFT);
    gtk_label_set_xalign(label, 0);
    gtk_label_set_yalign(label, 0);
    gtk_label_set_selectable(label, TRUE);
    gtk_widget_set_halign(detail, GTK_ALIGN_FILL);
    gtk_widget_set_valign(detail, GTK_ALIGN_START);
    g_object_set(detail, "margin", 6, nullptr);
    g_autoptr(PangoAttrList) attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_family_new("monospace"));
    gtk_label_set_attributes(label, attributes);

    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    GtkScrolledWindow* window = GTK_SCROLLED_WINDOW(scrolled);
    gtk_scrolled_window_set_policy(window, GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(window, GTK_SHADOW_IN);
    gtk_scrolled_window_set_propagate_natural_width(window, TRUE);
    gtk_scrolled_window_set_propagate_natural_height(window, TRUE);
    gtk_scrolled_window_set_max_content_width(window, logWidth);
    gtk_scrolled_window_set_max_content_height(window, logHeight);
    {
        // Held while it moves, as its old container lets go of it first.
        GObjectPtr<GtkWidget> moving(GTK_WIDGET(g_object_ref(detail)));
        gtk_container_remove(GTK_CONTAINER(area), detail);
        gtk_container_add(GTK_CONTAINER(scrolled), detail);
    }
    gtk_box_pack_start(GTK_BOX(area), scrolled, TRUE, TRUE, 0);
    gtk_box_reorder_child(GTK_BOX(area), scrolled, 1);
    gtk_widget_show_all(scrolled);
}

void addSideButton(GtkWidget* dialog, const platform::AlertSideButton& button) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), button.title.c_str(), sideButtonResponse);
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    GtkWidget* message = noteLabel(area);
    GtkWidget* selectable = noteLabel(area);
    gtk_label_set_selectable(GTK_LABEL(selectable), TRUE);
    // Connected before whoever waits for the answer, so it can keep the answer from them.
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(onResponse),
        new SideAction{button.perform, heldLabel(message), heldLabel(selectable)},
        +[](gpointer action, GClosure*) { delete static_cast<SideAction*>(action); },
        GConnectFlags(0));
}

}  // namespace hearthmill::gtk
