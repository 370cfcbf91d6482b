#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/WebKitStandInView.h"

#include <utility>

#include "platform/gtk/WebKitNavigationRequest.h"

namespace hearthmill::gtk {

namespace {

WebKitWebView* newStandIn(WebKitWebView* related) {
    g_autoptr(WebKitSettings) settings = webkit_settings_new();
    // The page that opened it navigates it from its own scripts; nothing runs in it.
    webkit_settings_set_enable_javascript(settings, FALSE);
    // One process draws the same way for both views.
    webkit_settings_set_hardware_acceleration_policy(
        settings,
        webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(related)));
    g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                                        settings, "user-content-manager", content, nullptr));
}

// Answered with no box: closing the dialog unanswered is cancelling it.
gboolean refuseDialog(WebKitWebView*, WebKitScriptDialog*, gpointer) {
    return TRUE;
}

gboolean refusePrint(WebKitWebView*, WebKitPrintOperation*, gpointer) {
    return TRUE;
}

gboolean refuseFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
    webkit_file_chooser_request_cancel(request);
    return TRUE;
}

gboolean refusePermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
}

GtkWidget* refuseWindow(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

// What a stand-in answers once its owner let go, until it is gone.
gboolean refuseEverything(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType,
                          gpointer) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace

WebKitStandInView::WebKitStandInView(WebKitWebView* related, platform::StandInDecider decide)
    : view_(WEBKIT_WEB_VIEW(g_object_ref_sink(newStandIn(related)))), decide_(std::move(decide)) {
    WebKitWebView* view = view_.get();
    g_signal_connect(view, "script-dialog", G_CALLBACK(refuseDialog), nullptr);
    g_signal_connect(view, "print", G_CALLBACK(refusePrint), nullptr);
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(refuseFileChooser), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(refusePermission), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(refuseWindow), nullptr);
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), this);
}

WebKitStandInView::~WebKitStandInView() {
    WebKitWebView* view = view_.release();
    g_signal_handlers_disconnect_by_data(view, this);
    g_signal_connect(view, "decide-policy", G_CALLBACK(refuseEverything), nullptr);
    webkit_web_view_stop_loading(view);
    // It may be in the middle of its own signal: the last reference goes from the main loop.
    g_idle_add_full(
        G_PRIORITY_DEFAULT, +[](gpointer) { return G_SOURCE_REMOVE; }, view, g_object_unref);
}

gboolean WebKitStandInView::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, WebKitStandInView* self) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // Only what it was let load arrives; a file is never saved from it.
        if (webkit_response_policy_decision_is_mime_type_supported(
                WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    // No user acts in a window that is never shown.
    WebKitNavigationRequest request(webkit_navigation_action_get_request(action), std::nullopt);
    // A copy: the decider may destroy this object, and itself with it.
    platform::StandInDecider decide = self->decide_;
    GObjectPtr<WebKitPolicyDecision> held(WEBKIT_POLICY_DECISION(g_object_ref(decision)));
    if (decide && decide(request) == platform::NavigationPolicy::allow) {
        webkit_policy_decision_use(held.get());
    } else {
        webkit_policy_decision_ignore(held.get());
    }
    return TRUE;
}

}  // namespace hearthmill::gtk
