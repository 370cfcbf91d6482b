#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/WebKitOffscreenView.h"

#include <cmath>
#include <optional>
#include <utility>

namespace hearthmill::gtk {

namespace {

// The address a navigation or a response is for; no user starts anything off screen.
class OffscreenNavigation final : public platform::NavigationAction {
  public:
    explicit OffscreenNavigation(const char* uri) : uri_(uri && *uri ? uri : "") {}
    std::optional<std::string> url() const override {
        return uri_.empty() ? std::nullopt : std::optional<std::string>(uri_);
    }
    std::optional<std::uint64_t> userGesture() const override { return std::nullopt; }

  private:
    std::string uri_;
};

WebKitWebView* newView(WebKitWebContext* context, WebKitWebView* related) {
    // Settings and content of its own, even beside a related view: none of that view's page
    // scripts or message channels.
    g_autoptr(WebKitSettings) settings = webkit_settings_new();
    // A label's colours are backgrounds.
    webkit_settings_set_print_backgrounds(settings, TRUE);
    g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
    if (related) {
        // One process draws the same way for both views.
        webkit_settings_set_hardware_acceleration_policy(
            settings, webkit_settings_get_hardware_acceleration_policy(
                          webkit_web_view_get_settings(related)));
        return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                            "settings", settings, "user-content-manager", content,
                                            nullptr));
    }
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings",
                                        settings, "user-content-manager", content, nullptr));
}

// What a view whose owner let go answers: it shows the page it printed and loads nothing.
gboolean refuseEverything(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType,
                          gpointer) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace

WebKitOffscreenView::Surface::Surface(WebKitWebContext* context, WebKitWebView* related, int width,
                                      int height)
    // GTK holds its toplevels itself; this is a reference of the surface's own.
    : window_(GTK_WIDGET(g_object_ref(gtk_offscreen_window_new()))),
      view_(WEBKIT_WEB_VIEW(g_object_ref_sink(newView(context, related)))) {
    gtk_widget_set_size_request(GTK_WIDGET(view_.get()), width, height);
    gtk_container_add(GTK_CONTAINER(window_.get()), GTK_WIDGET(view_.get()));
    gtk_widget_show_all(window_.get());
}

WebKitOffscreenView::Surface::~Surface() = default;

void WebKitOffscreenView::Surface::DestroyLater::operator()(GtkWidget* window) const {
    // The source holds the surface's reference until it has run.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer window) {
            gtk_widget_destroy(GTK_WIDGET(window));
            return G_SOURCE_REMOVE;
        },
        window, g_object_unref);
}

WebKitOffscreenView::WebKitOffscreenView(WebKitWebContext* context, double width, double height,
                                         WebKitWebView* related)
    : surface_(std::make_shared<Surface>(context, related, int(std::lround(width)),
                                         int(std::lround(height)))) {
    g_signal_connect(view(), "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(view(), "load-failed", G_CALLBACK(onLoadFailed), this);
    g_signal_connect(view(), "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(view(), "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
}

WebKitOffscreenView::~WebKitOffscreenView() {
    g_signal_handlers_disconnect_by_data(view(), this);
    // A print job may keep the view: the page must not go elsewhere while its dialog is open.
    g_signal_connect(view(), "decide-policy", G_CALLBACK(refuseEverything), nullptr);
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
        bool cancelled =
            g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
            g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        self->delegates_.navigation->didFailNavigation(
            *self, {.kind = cancelled ? platform::LoadErrorKind::cancelled
                                      : platform::LoadErrorKind::other,
                    .description = error ? error->message : ""});
    }
    return TRUE;
}

gboolean WebKitOffscreenView::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                             WebKitPolicyDecisionType type,
                                             WebKitOffscreenView* self) {
    platform::NavigationDelegate* delegate = self->delegates_.navigation;
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            // Every frame's navigation, redirects included, is the delegate's to allow.
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            WebKitURIRequest* request = webkit_navigation_action_get_request(action);
            OffscreenNavigation navigation(request ? webkit_uri_request_get_uri(request) : nullptr);
            if (delegate && delegate->decidePolicyForNavigationAction(*self, navigation) ==
                                platform::NavigationPolicy::allow) {
                webkit_policy_decision_use(decision);
            } else {
                webkit_policy_decision_ignore(decision);
            }
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            // Only what it can show, from where the delegate lets it load (asked again, for
            // the address the response really came from); never a download, not even of an
            // attachment WebKit would otherwise save.
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            WebKitURIResponse* received = webkit_response_policy_decision_get_response(response);
            OffscreenNavigation arrived(received ? webkit_uri_response_get_uri(received) : nullptr);
            if (delegate && webkit_response_policy_decision_is_mime_type_supported(response) &&
                delegate->decidePolicyForNavigationAction(*self, arrived) ==
                    platform::NavigationPolicy::allow) {
                webkit_policy_decision_use(decision);
            } else {
                webkit_policy_decision_ignore(decision);
            }
            return TRUE;
        }
        default:
            // A page loaded for printing opens no windows.
            webkit_policy_decision_ignore(decision);
            return TRUE;
    }
}

void WebKitOffscreenView::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                                 WebKitOffscreenView* self) {
    if (self->delegates_.navigation) {
        self->delegates_.navigation->webProcessDidTerminate(*self);
    }
}

}  // namespace hearthmill::gtk
