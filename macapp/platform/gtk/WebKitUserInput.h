#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>

namespace hearthmill::gtk {

// Tells the user's gestures apart, so that the many navigations one click or key press can
// start (a page's handler may open a thousand windows) count as one.
class WebKitUserInput {
  public:
    explicit WebKitUserInput(WebKitWebView* view);
    ~WebKitUserInput();
    WebKitUserInput(const WebKitUserInput&) = delete;
    WebKitUserInput& operator=(const WebKitUserInput&) = delete;

    // When the engine says the user started the action, the number of the gesture it belongs
    // to: a press in the view since the previous such action begins a new gesture, and so does
    // a quiet spell (assistive technology activates a link without any input event); none when
    // the user did not start it.
    std::optional<std::uint64_t> gestureOf(WebKitNavigationAction* action);

  private:
    static gboolean onButtonPress(GtkWidget* widget, GdkEventButton* event, WebKitUserInput* self);
    static gboolean onKeyPress(GtkWidget* widget, GdkEventKey* event, WebKitUserInput* self);

    WebKitWebView* view_;
    std::uint64_t gestures_ = 0;
    bool pressed_ = false;
    // Monotonic microseconds of the latest action the user started.
    std::optional<gint64> lastGestureAction_;
};

}  // namespace hearthmill::gtk
