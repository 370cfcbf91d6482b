// The web view and the window around it, built once at the end of launching, and the saved
// frame.
#include "app/AppDelegate.h"
#include "app/FrameRestore.h"
#include "app/FrameText.h"
#include "app/PageScript.h"
#include "app/StartPage.h"
#include "app/Texts.h"
#include "bridge/ScriptChannels.h"

namespace hearthmill {

namespace {
constexpr int contentWidth = 1280;
constexpr int contentHeight = 860;
constexpr int minimumWidth = 720;
constexpr int minimumHeight = 480;
constexpr const char* frameAutosaveName = "EmberlyMain";
// Whether the window was maximised, beside its normal frame.
constexpr const char* maximizedKey = "EmberlyMainMaximized";

void place(platform::Window& window, const FrameRestore::Placement& placement) {
    if (placement.frame) {
        window.setFrame(*placement.frame);
    } else {
        window.center();
    }
}
}  // namespace

void AppDelegate::setUpWebView() {
    platform::WebViewConfiguration configuration;
    configuration.scriptMessageHandlerNames.assign(scriptChannels.begin(), scriptChannels.end());
    configuration.userScripts = {pageScript};
    // Pages speak the shell's language, whatever the locale's own tag looks like ("C", say).
    configuration.preferredLanguages = {chinese ? "zh-CN" : "en-US"};
    webView = platform.application.createWebView(configuration);
    webView->setDelegates(
        {.navigation = this, .ui = this, .download = this, .scriptMessages = this});
    webView->setAllowsBackForwardNavigationGestures(true);
    webView->loadHTMLString(startPage());
    startPageShown = true;
}

void AppDelegate::setUpWindow() {
    window = platform.application.createWindow({.contentWidth = contentWidth,
                                                .contentHeight = contentHeight,
                                                .minContentWidth = minimumWidth,
                                                .minContentHeight = minimumHeight,
                                                .title = appTitle},
                                               *webView, *this);
    window->center();
    bool restoring = false;
    if (auto saved = platform.defaults.string(frameAutosaveName)) {
        if (auto frame = parseFrameText(*saved)) {
            window->setFrame(*frame);
            restoring = true;
        }
    }
    if (auto visible = window->screenVisibleFrame()) {
        platform::Rect frame = window->frame();
        platform::Rect fitted = fitFrame(frame, *visible);
        if (!(fitted == frame)) {
            window->setFrame(fitted);
            restoring = true;
        }
    }
    frameRestore = FrameRestore(restoring ? std::optional(window->frame()) : std::nullopt);
    // Set after the frame, so that the window's normal size is the saved one.
    if (auto maximized = platform.defaults.number(maximizedKey); maximized && *maximized != 0) {
        window->setMaximized(true);
    }
    window->present();
    platform.application.activate();
}

void AppDelegate::windowDecorationsDidChange() {
    // A maximised window gets its normal frame when it is given back its normal size.
    if (auto placement = frameRestore.frameIsKnown(window->isMaximized())) {
        place(*window, *placement);
    }
}

void AppDelegate::windowMaximizedDidChange(bool maximized) {
    platform.defaults.setNumber(maximizedKey, maximized ? 1 : 0);
    // The window manager may tell its frame for the normal state only afterwards.
    if (auto placement = frameRestore.frameIsKnown(maximized)) {
        place(*window, *placement);
    }
}

void AppDelegate::windowFrameDidSettle(const platform::Rect& frame) {
    if (!frameRestore.windowSettled()) {
        return;
    }
    bool canPlaceItself = !window || window->canPlaceItself();
    std::optional<platform::Rect> kept;
    if (auto text = platform.defaults.string(frameAutosaveName)) {
        kept = parseFrameText(*text);
    }
    platform.defaults.setString(frameAutosaveName,
                                frameText(frameToKeep(frame, kept, canPlaceItself)));
}

}  // namespace hearthmill
