#include "platform/gtk/MessageDialogs.h"

#include <algorithm>
#include <string>

#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GtkLogAlert.h"

namespace hearthmill::gtk {

namespace {

constexpr const char* entryKey = "hearthmill-entry";
constexpr const char* suppressionKey = "hearthmill-suppression";
constexpr const char* suggestionRemovalKey = "hearthmill-suggestion-removal";
// Set on a drop-down's list once its keys are watched.
constexpr const char* suggestionKeysKey = "hearthmill-suggestion-keys";
// How many sheets hold up a window's content now.
constexpr const char* sheetCountKey = "hearthmill-sheets";
// Set on a window from its first drawn frame on.
constexpr const char* drawnKey = "hearthmill-drawn";
// The file chooser's size, unless its window is smaller.
constexpr int openPanelWidth = 800;
constexpr int openPanelHeight = 600;

// Button i answers with the response i + 1, so every button's answer is positive.
int responseOfButton(std::size_t index) {
    return static_cast<int>(index) + 1;
}

template <typename Done>
struct Pending {
    Done done;
};

void onSheetDestroyed(GtkWidget*, GtkWidget* content) {
    int count = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(content), sheetCountKey)) - 1;
    g_object_set_data(G_OBJECT(content), sheetCountKey, GINT_TO_POINTER(count));
    if (count == 0) {
        gtk_widget_set_sensitive(content, TRUE);
        if (gtk_widget_get_mapped(content)) {
            gtk_widget_grab_focus(content);
        }
    }
}

// The parent's frame clock has painted a frame: the parent is on screen now.
void showOnceParentIsDrawn(GdkFrameClock* clock, GtkWidget* dialog) {
    g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(showOnceParentIsDrawn),
                                         dialog);
    gtk_widget_show(dialog);
}

gboolean noteDrawn(GtkWidget* window, cairo_t*, gpointer) {
    g_object_set_data(G_OBJECT(window), drawnKey, GINT_TO_POINTER(1));
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(noteDrawn), nullptr);
    return FALSE;
}

// Shows the dialog as the sheet it stands for: it holds up its window's content, while the
// menu bar and the application's shortcuts (Quit above all) keep working, so a page that opens
// box after box cannot lock the user out. It is modal, so that the window manager or compositor
// places it over its window (GNOME's places a transient that is not modal like any new window,
// at the screen's corner); unless it holds up the whole application, GTK's grab of a modal
// window stays in a window group of the dialog's own, away from the main window's menus.
// GTK's own default size of a file chooser nearly fills the screen: at most ours, and never
// more than the window it belongs to.
void sizeFileChooser(GtkWidget* dialog, GtkWindow* parent) {
    if (!parent) {
        return;
    }
    int parentWidth = 0;
    int parentHeight = 0;
    gtk_window_get_size(parent, &parentWidth, &parentHeight);
    gtk_window_set_default_size(GTK_WINDOW(dialog), std::min(openPanelWidth, parentWidth),
                                std::min(openPanelHeight, parentHeight));
}

void presentAsSheet(GtkWidget* dialog, GtkWindow* parent, DialogRegistry& registry,
                    bool holdsApplication) {
    GtkWindow* window = GTK_WINDOW(dialog);
    gtk_window_set_modal(window, TRUE);
    if (!holdsApplication) {
        GObjectPtr<GtkWindowGroup> group(gtk_window_group_new());
        gtk_window_group_add_window(group.get(), window);
    }
    if (parent) {
        // Before the dialog is realised: the window system learns its parent as it maps.
        gtk_window_set_transient_for(window, parent);
        gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
        gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
        if (GtkApplication* application = gtk_window_get_application(parent)) {
            gtk_window_set_application(GTK_WINDOW(dialog), application);
        }
        if (GtkWidget* content = gtk_bin_get_child(GTK_BIN(parent))) {
            int count = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(content), sheetCountKey));
            g_object_set_data(G_OBJECT(content), sheetCountKey, GINT_TO_POINTER(count + 1));
            gtk_widget_set_sensitive(content, FALSE);
            g_signal_connect_object(dialog, "destroy", G_CALLBACK(onSheetDestroyed), content,
                                    GConnectFlags(0));
        }
    }
    registry.add(GTK_DIALOG(dialog));
    GdkWindow* parentWindow = parent ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr;
    if (parentWindow && gtk_widget_get_mapped(GTK_WIDGET(parent)) &&
        !g_object_get_data(G_OBJECT(parent), drawnKey)) {
        // A parent that is not on screen yet counts as none, and the dialog would be placed
        // like any window: it comes once the parent's first frame has been handed over.
        g_signal_connect_object(gdk_window_get_frame_clock(parentWindow), "after-paint",
                                G_CALLBACK(showOnceParentIsDrawn), dialog, GConnectFlags(0));
        return;
    }
    gtk_widget_show(dialog);
}

// The field is named by the dialog's message, as a label beside it would name it.
void labelByMessage(GtkWidget* dialog, GtkWidget* field) {
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    g_autoptr(GList) children = gtk_container_get_children(GTK_CONTAINER(area));
    if (!children || !GTK_IS_LABEL(children->data)) {
        return;
    }
    AtkObject* label = gtk_widget_get_accessible(GTK_WIDGET(children->data));
    AtkObject* entry = gtk_widget_get_accessible(field);
    atk_object_add_relationship(entry, ATK_RELATION_LABELLED_BY, label);
    atk_object_add_relationship(label, ATK_RELATION_LABEL_FOR, entry);
}

// What Delete on a listed suggestion tells.
struct SuggestionRemoval {
    std::function<void(const std::string&)> removed;
};

// Delete on the item selected in the drop-down's list takes that suggestion out.
gboolean onSuggestionEvent(GtkWidget* menu, GdkEvent* event, GtkWidget* box) {
    if (event->type != GDK_KEY_PRESS ||
        (event->key.keyval != GDK_KEY_Delete && event->key.keyval != GDK_KEY_KP_Delete) ||
        !GTK_IS_MENU_SHELL(menu)) {
        return FALSE;
    }
    GtkWidget* item = gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menu));
    GtkWidget* row = item ? gtk_bin_get_child(GTK_BIN(item)) : nullptr;
    if (!row || !GTK_IS_CELL_VIEW(row)) {
        return FALSE;
    }
    GtkTreePath* path = gtk_cell_view_get_displayed_row(GTK_CELL_VIEW(row));
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(box));
    GtkTreeIter iter;
    if (!path || !gtk_tree_model_get_iter(model, &iter, path)) {
        gtk_tree_path_free(path);
        return FALSE;
    }
    int index = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    g_autofree gchar* text = nullptr;
    gtk_tree_model_get(model, &iter, gtk_combo_box_get_entry_text_column(GTK_COMBO_BOX(box)), &text,
                       -1);
    std::string removed = text ? text : "";
    gtk_combo_box_text_remove(GTK_COMBO_BOX_TEXT(box), index);
    if (gtk_tree_model_iter_n_children(model, nullptr) == 0) {
        gtk_combo_box_popdown(GTK_COMBO_BOX(box));
    }
    auto* removal =
        static_cast<SuggestionRemoval*>(g_object_get_data(G_OBJECT(box), suggestionRemovalKey));
    if (removal && removal->removed) {
        // A copy: the callback may close the dialog and with it the box.
        auto removedCallback = removal->removed;
        removedCallback(removed);
    }
    return TRUE;
}

// The list is a menu the box makes (and may make anew) for itself. While it is open it holds
// the keyboard, and its own handling of the "event" signal keeps every key it gets from the
// key signals: Delete is watched there, before that handling, from the moment the list opens.
void onSuggestionListShown(GtkWidget* box, GParamSpec*, gpointer) {
    gboolean shown = FALSE;
    g_object_get(box, "popup-shown", &shown, nullptr);
    if (!shown) {
        return;
    }
    for (GList* attached = gtk_menu_get_for_attach_widget(box); attached;
         attached = attached->next) {
        GObject* menu = G_OBJECT(attached->data);
        if (!g_object_get_data(menu, suggestionKeysKey)) {
            g_object_set_data(menu, suggestionKeysKey, GINT_TO_POINTER(1));
            g_signal_connect_object(menu, "event", G_CALLBACK(onSuggestionEvent), box,
                                    GConnectFlags(0));
        }
    }
}

GtkWidget* newSuggestionBox(const platform::AlertTextField& field) {
    GtkWidget* box = gtk_combo_box_text_new_with_entry();
    for (const auto& suggestion : field.suggestions) {
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(box), suggestion.c_str());
    }
    g_object_set_data_full(
        G_OBJECT(box), suggestionRemovalKey, new SuggestionRemoval{field.suggestionRemoved},
        [](gpointer removal) { delete static_cast<SuggestionRemoval*>(removal); });
    g_signal_connect(box, "notify::popup-shown", G_CALLBACK(onSuggestionListShown), nullptr);
    return box;
}

}  // namespace

void followFirstFrame(GtkWindow* window) {
    g_signal_connect_after(window, "draw", G_CALLBACK(noteDrawn), nullptr);
}

GtkWidget* newMessageDialog(GtkWindow* parent, const platform::AlertOptions& alert) {
    GtkMessageType type =
        alert.style == platform::AlertStyle::warning ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, type,
                                               GTK_BUTTONS_NONE, "%s", alert.messageText.c_str());
    if (!alert.informativeText.empty()) {
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                                 alert.informativeText.c_str());
    }
    if (alert.selectableDetail) {
        GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
        g_autoptr(GList) labels = gtk_container_get_children(GTK_CONTAINER(area));
        for (GList* item = labels; item; item = item->next) {
            if (GTK_IS_LABEL(item->data) && item != labels) {
                gtk_label_set_selectable(GTK_LABEL(item->data), TRUE);
            }
        }
    }
    if (alert.detailIsLog) {
        showDetailAsLog(dialog);
    }
    std::vector<std::string> buttons = alert.buttons;
    if (buttons.empty()) {
        buttons.push_back("_OK");
    }
    if (alert.sideButton) {
        addSideButton(dialog, *alert.sideButton);
    }
    // GTK puts the last added button at the right end: add the default one last.
    for (std::size_t index = buttons.size(); index-- > 0;) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), buttons[index].c_str(), responseOfButton(index));
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), responseOfButton(0));
    if (alert.suppressionButtonTitle) {
        GtkWidget* check = gtk_check_button_new_with_label(alert.suppressionButtonTitle->c_str());
        GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
        gtk_box_pack_end(GTK_BOX(area), check, FALSE, FALSE, 0);
        gtk_widget_show(check);
        g_object_set_data(G_OBJECT(dialog), suppressionKey, check);
    }
    if (alert.textField) {
        // With suggestions, the field is the entry of a drop-down that lists them.
        GtkWidget* field = alert.textField->suggestions.empty()
                               ? gtk_entry_new()
                               : newSuggestionBox(*alert.textField);
        GtkWidget* entry = GTK_IS_ENTRY(field) ? field : gtk_bin_get_child(GTK_BIN(field));
        gtk_entry_set_text(GTK_ENTRY(entry), alert.textField->initialText.c_str());
        gtk_entry_set_placeholder_text(GTK_ENTRY(entry), alert.textField->placeholder.c_str());
        gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
        gtk_widget_set_size_request(field, alert.textField->width, alert.textField->height);
        gtk_widget_set_halign(field, GTK_ALIGN_START);
        GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
        gtk_box_pack_end(GTK_BOX(area), field, FALSE, FALSE, 0);
        gtk_widget_show_all(field);
        g_object_set_data(G_OBJECT(dialog), entryKey, entry);
        gtk_widget_grab_focus(entry);
        labelByMessage(dialog, entry);
    }
    // Screen readers announce the dialog by its message, not by its kind ("Warning").
    atk_object_set_name(gtk_widget_get_accessible(dialog), alert.messageText.c_str());
    return dialog;
}

platform::AlertResult alertResult(GtkWidget* dialog, int response) {
    platform::AlertResult result;
    result.button = response > 0 ? response - 1 : -1;
    if (auto* entry = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(dialog), entryKey))) {
        result.fieldText = gtk_entry_get_text(GTK_ENTRY(entry));
    }
    if (auto* check =
            static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(dialog), suppressionKey))) {
        result.suppressed = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check));
    }
    return result;
}

void beginWindowModalAlert(GtkWindow* parent, const platform::AlertOptions& alert,
                           DialogRegistry& registry,
                           std::function<void(platform::AlertResult)> done) {
    // Once the end has begun, a further box would only hold it up.
    if (registry.closing()) {
        done({});
        return;
    }
    GtkWidget* dialog = newMessageDialog(parent, alert);
    using Done = std::function<void(platform::AlertResult)>;
    auto* pending = new Pending<Done>{std::move(done)};
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* self, int response, Pending<Done>* state) {
            // Answer once, then forget the completion so a late response does nothing.
            Done done = std::move(state->done);
            state->done = nullptr;
            if (done) {
                done(alertResult(GTK_WIDGET(self), response));
            }
            gtk_widget_destroy(GTK_WIDGET(self));
        }),
        pending, +[](gpointer state, GClosure*) { delete static_cast<Pending<Done>*>(state); },
        GConnectFlags(0));
    // Modal for the whole application or for its window, answered from the main loop.
    presentAsSheet(dialog, parent, registry, alert.holdsApplication);
}

void beginOpenPanel(GtkWindow* parent, const platform::OpenPanelOptions& panel,
                    DialogRegistry& registry,
                    std::function<void(std::optional<std::vector<std::string>>)> done) {
    if (registry.closing()) {
        done(std::nullopt);
        return;
    }
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        nullptr, parent,
        panel.canChooseDirectories ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                   : GTK_FILE_CHOOSER_ACTION_OPEN,
        "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), panel.allowsMultipleSelection);
    using Done = std::function<void(std::optional<std::vector<std::string>>)>;
    auto* pending = new Pending<Done>{std::move(done)};
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* self, int response, Pending<Done>* state) {
            Done done = std::move(state->done);
            state->done = nullptr;
            std::optional<std::vector<std::string>> chosen;
            if (response == GTK_RESPONSE_ACCEPT) {
                chosen.emplace();
                GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(self));
                for (GSList* name = names; name; name = name->next) {
                    chosen->push_back(static_cast<char*>(name->data));
                }
                g_slist_free_full(names, g_free);
            }
            if (done) {
                done(std::move(chosen));
            }
            gtk_widget_destroy(GTK_WIDGET(self));
        }),
        pending, +[](gpointer state, GClosure*) { delete static_cast<Pending<Done>*>(state); },
        GConnectFlags(0));
    sizeFileChooser(dialog, parent);
    presentAsSheet(dialog, parent, registry, false);
}

std::string downloadFolder() {
    const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return downloads ? downloads : g_get_home_dir();
}

void beginSavePanel(GtkWindow* parent, const platform::SavePanelOptions& panel,
                    DialogRegistry& registry,
                    std::function<void(std::optional<std::string>)> done) {
    if (registry.closing()) {
        done(std::nullopt);
        return;
    }
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_folder(chooser, downloadFolder().c_str());
    gtk_file_chooser_set_current_name(chooser, panel.suggestedName.c_str());
    using Done = std::function<void(std::optional<std::string>)>;
    auto* pending = new Pending<Done>{std::move(done)};
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* self, int response, Pending<Done>* state) {
            Done done = std::move(state->done);
            state->done = nullptr;
            std::optional<std::string> chosen;
            g_autofree char* name = response == GTK_RESPONSE_ACCEPT
                                        ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(self))
                                        : nullptr;
            if (name) {
                chosen = name;
            }
            if (done) {
                done(chosen);
            }
            gtk_widget_destroy(GTK_WIDGET(self));
        }),
        pending, +[](gpointer state, GClosure*) { delete static_cast<Pending<Done>*>(state); },
        GConnectFlags(0));
    sizeFileChooser(dialog, parent);
    presentAsSheet(dialog, parent, registry, false);
}

}  // namespace hearthmill::gtk
