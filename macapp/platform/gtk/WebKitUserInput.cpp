#include "platform/gtk/WebKitUserInput.h"

namespace hearthmill::gtk {

namespace {

// WebKit lets a gesture reach script timers for at most a second; a gesture's actions never
// come further apart than this.
constexpr gint64 quietMicroseconds = 3 * G_USEC_PER_SEC / 2;

}  // namespace

WebKitUserInput::WebKitUserInput(WebKitWebView* view) : view_(view) {
    // Before the view's own handlers, which may stop the event.
    g_signal_connect(view_, "button-press-event", G_CALLBACK(onButtonPress), this);
    g_signal_connect(view_, "key-press-event", G_CALLBACK(onKeyPress), this);
}

WebKitUserInput::~WebKitUserInput() {
    g_signal_handlers_disconnect_by_data(view_, this);
}

std::optional<std::uint64_t> WebKitUserInput::gestureOf(WebKitNavigationAction* action) {
    if (!action || !webkit_navigation_action_is_user_gesture(action)) {
        return std::nullopt;
    }
    gint64 now = g_get_monotonic_time();
    // A flood keeps its gesture alive: each of its actions renews the time.
    if (pressed_ || !lastGestureAction_ || now - *lastGestureAction_ >= quietMicroseconds) {
        ++gestures_;
        pressed_ = false;
    }
    lastGestureAction_ = now;
    return gestures_;
}

gboolean WebKitUserInput::onButtonPress(GtkWidget*, GdkEventButton* event, WebKitUserInput* self) {
    // A double click brings a press for each click and then one more of another type.
    if (event->type == GDK_BUTTON_PRESS) {
        self->pressed_ = true;
    }
    return FALSE;
}

gboolean WebKitUserInput::onKeyPress(GtkWidget*, GdkEventKey*, WebKitUserInput* self) {
    self->pressed_ = true;
    return FALSE;
}

}  // namespace hearthmill::gtk
