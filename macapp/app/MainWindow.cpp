// The web view and the window around it, built once at the end of launching.
#include "app/MainWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/AppDelegate.h"
#include "app/Texts.h"

namespace hearthmill {

namespace {
constexpr int contentWidth = 1280;
constexpr int contentHeight = 860;
constexpr int minimumWidth = 720;
constexpr int minimumHeight = 480;
// The key the frame is read under in setUpWindow and written under in windowFrameDidSettle.
// Another value would leave frames saved so far unread.
constexpr const char* frameAutosaveName = "EmberlyMain";
}  // namespace

const char* const pageScript =
    "window.print = function () { window.webkit.messageHandlers.print.postMessage({paper: "
    "document.documentElement.dataset.paper || '', url: location.href, one: true, png: "
    "window.labelPng ? window.labelPng() : ''}); };";

std::string startPage() {
    return "<body style='font:15px "
           "-apple-system;color:#8a857b;background:#f6f4ef;display:grid;place-items:center;"
           "height:100vh;margin:0'>" +
           tr("Starting " + appNameEN + "…", "正在启动" + appNameZH + "…") + "</body>";
}

// The size is cut before the position is chosen. In an area of 1920 by 1080 at 0, 0, a frame of
// 1280 by 860 at 1500, 900 keeps its size and moves to 640, 220.
platform::Rect fitFrame(const platform::Rect& frame, const platform::Rect& visible) {
    if (visible.contains(frame)) {
        return frame;
    }
    double width = std::min(frame.width, visible.width);
    double height = std::min(frame.height, visible.height);
    double x = std::max(visible.minX(), std::min(visible.maxX() - width, frame.minX()));
    double y = std::max(visible.minY(), std::min(visible.maxY() - height, frame.minY()));
    return {x, y, width, height};
}

std::string frameText(const platform::Rect& frame) {
    // Four 64-bit numbers of up to 20 characters, three spaces and the final zero need 84 bytes,
    // so 96 is enough.
    char text[96];
    std::snprintf(text, sizeof text, "%ld %ld %ld %ld", std::lround(frame.x), std::lround(frame.y),
                  std::lround(frame.width), std::lround(frame.height));
    return text;
}

std::optional<platform::Rect> parseFrameText(const std::string& text) {
    long x = 0;
    long y = 0;
    long width = 0;
    long height = 0;
    char rest = 0;
    // The last %c catches anything but white space after the numbers and raises the count to 5. A
    // missing number lowers it, so both are refused; negative origins are allowed.
    if (std::sscanf(text.c_str(), "%ld %ld %ld %ld %c", &x, &y, &width, &height, &rest) != 4 ||
        width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return platform::Rect{double(x), double(y), double(width), double(height)};
}

// Must run before setUpWindow, which dereferences webView. The handler named "print" is the one
// pageScript posts to; without it the page's print call would throw.
void AppDelegate::setUpWebView() {
    platform::WebViewConfiguration configuration;
    configuration.scriptMessageHandlerNames = {"print", "notify"};
    configuration.userScripts = {pageScript};
    webView = platform.application.createWebView(configuration);
    webView->setDelegates({.navigation = this, .ui = this});
    webView->setAllowsBackForwardNavigationGestures(true);
    webView->loadHTMLString(startPage());
}

void AppDelegate::setUpWindow() {
    window = platform.application.createWindow({.contentWidth = contentWidth,
                                                .contentHeight = contentHeight,
                                                .minContentWidth = minimumWidth,
                                                .minContentHeight = minimumHeight,
                                                .title = appTitle},
                                               *webView, *this);
    window->center();
    // Missing or unreadable text leaves the window centred at its default size.
    if (auto saved = platform.defaults.string(frameAutosaveName)) {
        if (auto frame = parseFrameText(*saved)) {
            window->setFrame(*frame);
        }
    }
    // Asked for after the saved frame is applied, so that frame is checked too: it may come from a
    // larger screen. Without a known visible area the frame stays, and setFrame is called again
    // only when fitting changed something.
    if (auto visible = window->screenVisibleFrame()) {
        platform::Rect frame = window->frame();
        platform::Rect fitted = fitFrame(frame, *visible);
        if (!(fitted == frame)) {
            window->setFrame(fitted);
        }
    }
    window->makeKeyAndOrderFront();
    platform.application.activateIgnoringOtherApps();
}

// Replaces the saved text with whole numbers in the form parseFrameText reads at the next set-up.
void AppDelegate::windowFrameDidSettle(const platform::Rect& frame) {
    platform.defaults.setString(frameAutosaveName, frameText(frame));
}

}  // namespace hearthmill
