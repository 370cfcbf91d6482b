// The View menu's commands on the web view.

#include "app/AppDelegate.h"

namespace hearthmill {

namespace {
constexpr double zoomStep = 0.1;
constexpr double zoomMaximum = 2.0;
constexpr double zoomMinimum = 0.6;
}  // namespace

void AppDelegate::reload() {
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
