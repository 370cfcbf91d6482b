// An alert whose detail is a log, with a button that acts and leaves the alert open, as GTK
// shows it in a window's sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "desktop/DesktopLoop.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/MessageDialogs.h"

namespace hearthmill::gtk {
namespace {

// Gives the first visible message dialog among the program's top-level windows, or null. Only the
// list is freed here; the widgets still belong to GTK.
GtkWidget* openBox() {
    g_autoptr(GList) windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            return GTK_WIDGET(item->data);
        }
    }
    return nullptr;
}

// Walks the tree depth first, adding a widget before its children and searching inside matches
// too. Siblings keep their container's order, which the comparison of button positions relies on.
void collect(GtkWidget* widget, GType type, std::vector<GtkWidget*>& found) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type)) {
        found.push_back(widget);
    }
    if (GTK_IS_CONTAINER(widget)) {
        g_autoptr(GList) children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* item = children; item; item = item->next) {
            collect(GTK_WIDGET(item->data), type, found);
        }
    }
}

std::vector<GtkWidget*> widgetsOf(GtkWidget* box, GType type) {
    std::vector<GtkWidget*> found;
    collect(box, type, found);
    return found;
}

GtkWidget* buttonTitled(GtkWidget* box, const std::string& title) {
    for (GtkWidget* button : widgetsOf(box, GTK_TYPE_BUTTON)) {
        const char* label = gtk_button_get_label(GTK_BUTTON(button));
        // A button without a label gives null, which must not be compared with a string.
        if (label && title == label) {
            return button;
        }
    }
    return nullptr;
}

class LogAlertTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::initGtkOnce();
        // GTK keeps its own reference to a top-level window, so the fixture takes another: the
        // pointer then stays valid after TearDown has destroyed the window.
        window.reset(GTK_WINDOW(g_object_ref_sink(gtk_window_new(GTK_WINDOW_TOPLEVEL))));
        gtk_container_add(GTK_CONTAINER(window.get()), gtk_label_new("page"));
        gtk_widget_show_all(GTK_WIDGET(window.get()));
    }
    void TearDown() override {
        // A destroyed dialog leaves GTK's list of windows, so this ends once none is visible. It
        // clears what a failed assertion left open, before the next test looks for its own box.
        while (GtkWidget* box = openBox()) {
            gtk_widget_destroy(box);
        }
        gtk_widget_destroy(GTK_WIDGET(window.get()));
    }

    GObjectPtr<GtkWindow> window;
    DialogRegistry registry;
};

TEST_F(LogAlertTest, SideButtonActsAndTheAlertWaitsForItsOwnAnswer) {
    int opened = 0;
    std::optional<platform::AlertResult> answer;
    beginWindowModalAlert(
        window.get(),
        {.messageText = "The server stopped.",
         .informativeText = "Traceback (most recent call last):\n  boom",
         .buttons = {"Quit"},
         .detailIsLog = true,
         .sideButton =
             platform::AlertSideButton{"Open Log",
                                       [&opened](const platform::AlertNote&) { ++opened; }}},
        registry, [&answer](platform::AlertResult result) { answer = result; });
    // The box does not have to be there when the call returns, so the main loop runs until it is
    // visible.
    ASSERT_TRUE(test::runUntil([] { return openBox() != nullptr; }));
    GtkWidget* box = openBox();

    // The detail, in its scrolled area, reads as written.
    auto labels = widgetsOf(box, GTK_TYPE_LABEL);
    // The box has other labels as well, such as the message and those in its buttons, so the
    // detail is found by how its text starts.
    GtkWidget* detail = nullptr;
    for (GtkWidget* label : labels) {
        if (std::string(gtk_label_get_text(GTK_LABEL(label))).starts_with("Traceback")) {
            detail = label;
        }
    }
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(GTK_IS_SCROLLED_WINDOW(gtk_widget_get_ancestor(detail, GTK_TYPE_SCROLLED_WINDOW)));
    EXPECT_TRUE(gtk_label_get_selectable(GTK_LABEL(detail)));
    // Without wrapping, each line of the log stays one line and the scrolled area takes up the
    // width; alignment 0 keeps the indentation readable from the left edge.
    EXPECT_FALSE(gtk_label_get_line_wrap(GTK_LABEL(detail)));
    EXPECT_EQ(gtk_label_get_xalign(GTK_LABEL(detail)), 0);

    // Open Log stands left of Quit, which stays the default.
    GtkWidget* side = buttonTitled(box, "Open Log");
    GtkWidget* quit = buttonTitled(box, "Quit");
    ASSERT_TRUE(side && quit);
    auto buttons = widgetsOf(box, GTK_TYPE_BUTTON);
    // The place in the collected list stands for the place in the row: a lower index is further
    // left.
    EXPECT_LT(std::find(buttons.begin(), buttons.end(), side) - buttons.begin(),
              std::find(buttons.begin(), buttons.end(), quit) - buttons.begin());
    EXPECT_TRUE(gtk_widget_has_default(quit));

    // The second click shows that the first neither closed the alert nor used the button up.
    gtk_button_clicked(GTK_BUTTON(side));
    gtk_button_clicked(GTK_BUTTON(side));
    EXPECT_EQ(opened, 2);
    EXPECT_FALSE(answer) << "the alert waits";
    EXPECT_EQ(openBox(), box);

    // The click is delivered before the call returns, so the answer is checked without running the
    // loop. It is the index into the alert's own buttons, where Quit is 0; the side button has no
    // number there.
    gtk_button_clicked(GTK_BUTTON(quit));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->button, 0);
    EXPECT_EQ(opened, 2);
}

}  // namespace
}  // namespace hearthmill::gtk
