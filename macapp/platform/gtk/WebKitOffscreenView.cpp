#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/WebKitOffscreenView.h"

#include <cmath>
#include <utility>

namespace hearthmill::gtk {

namespace {

WebKitWebView* newView(WebKitWebContext* context) {
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
}

}  // namespace

WebKitOffscreenView::Surface::Surface(WebKitWebContext* context, int width, int height)
    : window_(gtk_offscreen_window_new()), view_(newView(context)) {
    // The window owns the view as its child; the extra reference keeps it for printing.
    g_object_ref_sink(view_);
    // A label's colours are backgrounds.
    webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(view_), TRUE);
    gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
}

WebKitOffscreenView::Surface::~Surface() {
    // The last holder may let go inside one of the view's own signals: destroy it later.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer window) {
            gtk_widget_destroy(GTK_WIDGET(window));
            return G_SOURCE_REMOVE;
        },
        window_, nullptr);
    g_object_unref(view_);
}

WebKitOffscreenView::WebKitOffscreenView(WebKitWebContext* context, double width, double height)
    : surface_(
          std::make_shared<Surface>(context, int(std::lround(width)), int(std::lround(height)))) {
    g_signal_connect(view(), "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(view(), "load-failed", G_CALLBACK(onLoadFailed), this);
    g_signal_connect(view(), "decide-policy", G_CALLBACK(onDecidePolicy), this);
}

WebKitOffscreenView::~WebKitOffscreenView() {
    g_signal_handlers_disconnect_by_data(view(), this);
}

void WebKitOffscreenView::setDelegates(const platform::WebViewDelegates& delegates) {
    delegates_ = delegates;
}

void WebKitOffscreenView::loadHTMLString(const std::string& html) {
    webkit_web_view_load_html(view(), html.c_str(), nullptr);
}

void WebKitOffscreenView::load(const std::string& url, double) {
    webkit_web_view_load_uri(view(), url.c_str());
}

void WebKitOffscreenView::reload() {
    webkit_web_view_reload(view());
}

std::string WebKitOffscreenView::url() const {
    const char* uri = webkit_web_view_get_uri(view());
    return uri ? uri : "";
}

void WebKitOffscreenView::onLoadChanged(WebKitWebView*, WebKitLoadEvent event,
                                        WebKitOffscreenView* self) {
    if (event == WEBKIT_LOAD_STARTED) {
        self->currentLoadFailed_ = false;
    } else if (event == WEBKIT_LOAD_FINISHED) {
        // WebKit reports the end of a failed load as finished too.
        bool failed = std::exchange(self->currentLoadFailed_, false);
        if (!failed && self->delegates_.navigation) {
            // The delegate may destroy this object; nothing of it is used afterwards.
            self->delegates_.navigation->didFinishNavigation(*self);
        }
    }
}

gboolean WebKitOffscreenView::onLoadFailed(WebKitWebView*, WebKitLoadEvent, const char*,
                                           GError* error, WebKitOffscreenView* self) {
    self->currentLoadFailed_ = true;
    g_debug("off-screen load failed: %s", error ? error->message : "");
    if (self->delegates_.navigation) {
        self->delegates_.navigation->didFailNavigation(
            *self,
            {.kind = platform::LoadErrorKind::other, .description = error ? error->message : ""});
    }
    return TRUE;
}

gboolean WebKitOffscreenView::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                             WebKitPolicyDecisionType type, WebKitOffscreenView*) {
    // A page loaded for printing opens no windows and starts no downloads: what it cannot
    // show is not loaded at all.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
        (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE &&
         !webkit_response_policy_decision_is_mime_type_supported(
             WEBKIT_RESPONSE_POLICY_DECISION(decision)))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

}  // namespace hearthmill::gtk
