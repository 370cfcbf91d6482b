#pragma once

#include <webkit2/webkit2.h>

#include "platform/WebView.h"
#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

// The hidden WebKitWebView a page gets from "create" for a window it opened without an
// address: related to the asking view, never shown, with settings and content of its own (no
// page scripts, no message channels, no scripts of its own page). Dialogs, printing, file
// choosers, permissions and further windows are answered as refused here, so nothing of the
// engine's own (a dialog of its own making) appears; its downloads are refused by the asking
// view's WebKitDownloads, which starts only its own.
class WebKitStandInView final : public platform::StandInView {
  public:
    WebKitStandInView(WebKitWebView* related, platform::StandInDecider decide);
    ~WebKitStandInView() override;
    WebKitStandInView(WebKitStandInView&&) = delete;
    WebKitStandInView& operator=(WebKitStandInView&&) = delete;

    GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }

  private:
    static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, WebKitStandInView* self);

    GObjectPtr<WebKitWebView> view_;
    platform::StandInDecider decide_;
};

}  // namespace hearthmill::gtk
