// Window sheets as GTK shows them: what they hold up, their check box, and the end of the
// application.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/DesktopLoop.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/MessageDialogs.h"

namespace hearthmill::gtk {
namespace {

using test::initGtkOnce;

// The message dialogs open now, oldest first.
std::vector<GtkWidget*> openBoxes() {
    std::vector<GtkWidget*> boxes;
    g_autoptr(GList) windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        // Dialogs that exist but are not shown are left out, so the size of the result tells how
        // many sheets the user would see.
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            boxes.push_back(GTK_WIDGET(item->data));
        }
    }
    return boxes;
}

// Looks only at the direct children of the message area and gives null when none is a check box,
// which is how a sheet without one is recognised.
GtkWidget* checkBoxOf(GtkWidget* box) {
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box));
    g_autoptr(GList) children = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* item = children; item; item = item->next) {
        if (GTK_IS_CHECK_BUTTON(item->data)) {
            return GTK_WIDGET(item->data);
        }
    }
    return nullptr;
}

// Gives each test a shown window with one label as its content, and a registry of its own, so that
// cancelling every dialog in one test does not carry over to the next.
class MessageDialogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        initGtkOnce();
        window.reset(GTK_WINDOW(g_object_ref_sink(gtk_window_new(GTK_WINDOW_TOPLEVEL))));
        // The window owns the label; this pointer is only for asking whether the content is
        // usable, and is valid until TearDown destroys the window.
        content = gtk_label_new("page");
        gtk_container_add(GTK_CONTAINER(window.get()), content);
        gtk_widget_show_all(GTK_WIDGET(window.get()));
    }
    void TearDown() override {
        for (GtkWidget* box : openBoxes()) {
            gtk_widget_destroy(box);
        }
        gtk_widget_destroy(GTK_WIDGET(window.get()));
    }

    // Opens a sheet whose answer lands in the given slot.
    void sheet(std::optional<platform::AlertResult>& answer, bool withCheckBox = false) {
        // The title alone asks for the check box; left unset, the sheet has none. The answer is
        // kept by reference, so it has to live until the sheet has ended.
        platform::AlertOptions alert{.messageText = "Roast done"};
        if (withCheckBox) {
            alert.suppressionButtonTitle = "Don't allow more dialogs from this page";
        }
        beginWindowModalAlert(window.get(), alert, registry,
                              [&answer](platform::AlertResult result) { answer = result; });
    }

    GObjectPtr<GtkWindow> window;
    GtkWidget* content = nullptr;
    DialogRegistry registry;
};

TEST_F(MessageDialogsTest, SheetsHoldUpTheWindowsContentUntilTheLastOneEndsAndNothingElse) {
    std::optional<platform::AlertResult> first;
    std::optional<platform::AlertResult> second;
    sheet(first);
    sheet(second);
    // A sheet comes once its window has been drawn.
    ASSERT_TRUE(test::runUntil([] { return openBoxes().size() == 2; }));
    auto boxes = openBoxes();
    for (GtkWidget* box : boxes) {
        // Modal, so that the window system places it over its window; its grab stays in a
        // group of its own, so the menu bar stays usable.
        EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(box)));
        EXPECT_NE(gtk_window_get_group(GTK_WINDOW(box)), gtk_window_get_group(window.get()))
            << "the menu bar stays usable";
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(box)), window.get());
    }
    EXPECT_FALSE(gtk_widget_get_sensitive(content));

    // Response 1 is the first button and comes back as index 0. Closing the box without a button,
    // as the second sheet does below, comes back as -1. The content stays blocked after the first
    // answer, so ending one sheet must not simply switch it on again.
    gtk_dialog_response(GTK_DIALOG(boxes[0]), 1);
    EXPECT_TRUE(first && first->button == 0);
    EXPECT_FALSE(gtk_widget_get_sensitive(content)) << "one sheet is still open";
    gtk_dialog_response(GTK_DIALOG(boxes[1]), GTK_RESPONSE_DELETE_EVENT);
    EXPECT_TRUE(second && second->button == -1);
    EXPECT_TRUE(gtk_widget_get_sensitive(content));
}

TEST_F(MessageDialogsTest, TheCheckBoxIsOffAtFirstAndItsStateComesBack) {
    // Both states are tried, so an answer that is always the same fails one of the turns. Waiting
    // for exactly one box also makes sure that the sheet of the turn before is gone.
    for (bool checked : {false, true}) {
        SCOPED_TRACE(checked);
        std::optional<platform::AlertResult> answer;
        sheet(answer, true);
        ASSERT_TRUE(test::runUntil([] { return openBoxes().size() == 1; }));
        GtkWidget* box = openBoxes()[0];
        GtkWidget* check = checkBoxOf(box);
        ASSERT_NE(check, nullptr);
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(check)),
                     "Don't allow more dialogs from this page");
        EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check)));
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), checked);
        gtk_dialog_response(GTK_DIALOG(box), 1);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->suppressed, checked);
    }
    std::optional<platform::AlertResult> plain;
    sheet(plain);
    ASSERT_TRUE(test::runUntil([] { return openBoxes().size() == 1; }));
    EXPECT_EQ(checkBoxOf(openBoxes()[0]), nullptr);
}

TEST_F(MessageDialogsTest, OnceTheApplicationEndsSheetsAreCancelledAndNoNewOneOpens) {
    std::optional<platform::AlertResult> open;
    sheet(open);
    // The main loop has not run since the sheet was asked for, so this cancels it before the loop
    // could show it. It still gets its answer, -1, before the call returns.
    registry.cancelAll();
    EXPECT_TRUE(open && open->button == -1);
    std::optional<platform::AlertResult> late;
    // After cancelAll the registry lets no sheet open, so the answer arrives inside this call and
    // no box is left to wait for.
    sheet(late);
    EXPECT_TRUE(late && late->button == -1) << "answered at once";
    EXPECT_TRUE(openBoxes().empty());
    EXPECT_TRUE(gtk_widget_get_sensitive(content));
}

// Finds the save dialog as a visible GTK file chooser among the top-level windows, or gives null
// when there is none.
GtkFileChooser* openSaveDialog() {
    g_autoptr(GList) windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) &&
            gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            return GTK_FILE_CHOOSER(item->data);
        }
    }
    return nullptr;
}

TEST_F(MessageDialogsTest, TheSaveDialogOffersTheNameInTheDownloadFolderAndAsksBeforeReplacing) {
    for (bool saved : {true, false}) {
        // The outer optional tells whether the dialog has answered at all, the inner one whether
        // there is a path: a cancelled dialog gives a set outer value holding an empty inner one.
        std::optional<std::optional<std::string>> answer;
        beginSavePanel(window.get(), {.suggestedName = "roast notes.txt"}, registry,
                       [&answer](std::optional<std::string> path) { answer = path; });
        ASSERT_TRUE(test::runUntil([] { return openSaveDialog() != nullptr; }));
        GtkFileChooser* chooser = openSaveDialog();
        EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
        // With this on, GTK itself asks before an existing file is replaced, so the path that
        // comes back has already been confirmed.
        EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
        g_autofree char* folder = gtk_file_chooser_get_current_folder(chooser);
        EXPECT_STREQ(folder, downloadFolder().c_str());
        g_autofree char* name = gtk_file_chooser_get_current_name(chooser);
        EXPECT_STREQ(name, "roast notes.txt");
        EXPECT_FALSE(answer) << "answered only by the user";
        // Sends the response that the dialog's own button would send. The answer is then waited
        // for, as it need not be there when this returns.
        gtk_dialog_response(GTK_DIALOG(chooser), saved ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
        ASSERT_TRUE(test::runUntil([&answer] { return answer.has_value(); }));
        // Accepting gives the folder and the offered name joined by a slash; cancelling gives no
        // path, and not an empty string.
        EXPECT_EQ(*answer,
                  saved ? std::optional(downloadFolder() + "/roast notes.txt") : std::nullopt);
        // The search takes the first visible chooser, so the old one has to be gone before the
        // next turn looks for its own.
        EXPECT_TRUE(test::runUntil([] { return openSaveDialog() == nullptr; }));
    }
}

}  // namespace
}  // namespace hearthmill::gtk
