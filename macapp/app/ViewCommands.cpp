// The View menu's commands on the web view.

#include "app/AppDelegate.h"

namespace hearthmill {

namespace {
constexpr double zoomStep = 0.1;
constexpr double zoomMaximum = 2.0;
constexpr double zoomMinimum = 0.6;
}  // namespace

// The actions are on the bus from the start of launching: a start that failed before the web
// view existed leaves them nothing to act on.

void AppDelegate::reload() {
    if (!webView) {
        return;
    }
    // The shell's own pages are markup without an address: reloading one would leave an empty
    // page, so the server's address is loaded again instead.
    if (webView->url() == "about:blank") {
        if (auto url = serverURL()) {
            webView->load(url->absoluteString(), 60);
        } else if (server && server->isRunning() && port != 0) {
            webView->load("http://127.0.0.1:" + std::to_string(port) + "/", 60);
        }
        return;
    }
    webView->reload();
}

void AppDelegate::goBack() {
    if (webView) {
        webView->goBack();
    }
}

void AppDelegate::goForward() {
    if (webView) {
        webView->goForward();
    }
}

void AppDelegate::zoomReset() {
    if (webView) {
        webView->setPageZoom(1.0);
    }
}

void AppDelegate::zoomIn() {
    if (webView) {
        double zoom = webView->pageZoom() + zoomStep;
        webView->setPageZoom(zoom > zoomMaximum ? zoomMaximum : zoom);
    }
}

void AppDelegate::zoomOut() {
    if (webView) {
        double zoom = webView->pageZoom() - zoomStep;
        webView->setPageZoom(zoom <= zoomMinimum ? zoomMinimum : zoom);
    }
}

}  // namespace hearthmill
