// The View menu's commands on the web view.

#include "app/AppDelegate.h"

namespace hearthmill {

namespace {
constexpr double zoomStep = 0.1;
constexpr double zoomMaximum = 2.0;
constexpr double zoomMinimum = 0.6;
}  // namespace

void AppDelegate::reload() {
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
    webView->goBack();
}

void AppDelegate::goForward() {
    webView->goForward();
}

void AppDelegate::zoomReset() {
    webView->setPageZoom(1.0);
}

void AppDelegate::zoomIn() {
    double zoom = webView->pageZoom() + zoomStep;
    webView->setPageZoom(zoom > zoomMaximum ? zoomMaximum : zoom);
}

void AppDelegate::zoomOut() {
    double zoom = webView->pageZoom() - zoomStep;
    webView->setPageZoom(zoom <= zoomMinimum ? zoomMinimum : zoom);
}

}  // namespace hearthmill
