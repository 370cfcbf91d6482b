// What a finished or failed load of the main web view leads to.
#include "app/AppDelegate.h"
#include "app/Texts.h"
#include "web/MessagePage.h"

namespace hearthmill {

void AppDelegate::didFinishNavigation(platform::WebView& view) {
    // A page of an address took the message page's place: nothing is left to try again.
    if (view.url() != "about:blank") {
        stopReconnecting();
    }
    if (serverURL()) {
        scheduleUpload(1.0);
    }
}

void AppDelegate::didFailNavigation(platform::WebView& failed, const platform::LoadError& error) {
    bool ignore = downloading || error.kind == platform::LoadErrorKind::interruptedByDownload;
    downloading = false;
    if (!serverURL()) {
        return;
    }
    if (error.kind == platform::LoadErrorKind::cancelled || ignore) {
        return;
    }
    auto address = serverURL();
    startPageShown = false;
    failed.loadHTMLString(messagePage(address ? address->absoluteString() : ""));
    if (address) {
        startReconnecting(address->absoluteString(), failed);
    }
}

}  // namespace hearthmill
