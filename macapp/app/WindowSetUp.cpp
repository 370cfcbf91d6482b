// The web view and the window around it, built once at the end of launching, and the saved
// frame.
#include "app/AppDelegate.h"
#include "app/FrameFitting.h"
#include "app/FrameText.h"
#include "app/PageScript.h"
#include "app/StartPage.h"
#include "app/Texts.h"

namespace hearthmill {

namespace {
constexpr int contentWidth = 1280;
constexpr int contentHeight = 860;
constexpr int minimumWidth = 720;
constexpr int minimumHeight = 480;
constexpr const char* frameAutosaveName = "EmberlyMain";
}  // namespace

void AppDelegate::setUpWebView() {
    platform::WebViewConfiguration configuration;
    configuration.scriptMessageHandlerNames = {"print", "notify"};
    configuration.userScripts = {pageScript};
    webView = platform.application.createWebView(configuration);
    webView->setDelegates({.navigation = this, .ui = this, .download = this});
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
    if (auto saved = platform.defaults.string(frameAutosaveName)) {
        if (auto frame = parseFrameText(*saved)) {
            window->setFrame(*frame);
        }
    }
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

void AppDelegate::windowFrameDidSettle(const platform::Rect& frame) {
    platform.defaults.setString(frameAutosaveName, frameText(frame));
}

}  // namespace hearthmill
