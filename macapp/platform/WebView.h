#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/CookieStore.h"

namespace hearthmill::platform {

// A request the web view is about to navigate to, or a page wants a new window for.
class NavigationAction {
  public:
    virtual ~NavigationAction() = default;
    // The request's address; absent when the request has none.
    virtual std::optional<std::string> url() const = 0;
    // For an action the user started, the number of the gesture (click or key press) it came
    // from: the same for every action of one gesture, greater for a later one. Absent for
    // script, frame and other actions the user did not start.
    virtual std::optional<std::uint64_t> userGesture() const = 0;
};

enum class NavigationPolicy { allow, cancel };

// The backend sorts every load error into one of these.
enum class LoadErrorKind {
    // A newer navigation or the user called the load off.
    cancelled,
    // The response was turned into a download (or otherwise taken away by a policy decision).
    interruptedByDownload,
    other,
};

struct LoadError {
    LoadErrorKind kind = LoadErrorKind::other;
    std::string description;
};

enum class MediaCaptureType { camera, microphone, cameraAndMicrophone };
enum class PermissionDecision { grant, deny };

class WebView;
class ScriptMessageDelegate;

// A hidden view given to a page as the new window it asked for without an address, so that the
// page can give that window its address afterwards. It is related to the view that asked (the
// engine lets the page navigate it only so), shows nothing and runs nothing of its own: no
// dialog, download, print, permission, script message, page script or further window. Each of
// its navigations is answered by the decider it was made with, before it goes on; only what the
// decider allows is loaded in it. Destroying it closes it, also from within its decider.
class StandInView {
  public:
    StandInView() = default;
    virtual ~StandInView() = default;
    StandInView(const StandInView&) = delete;
    StandInView& operator=(const StandInView&) = delete;
};

using StandInDecider = std::function<NavigationPolicy(const NavigationAction&)>;

class NavigationDelegate {
  public:
    virtual ~NavigationDelegate() = default;
    // Called for every navigation of every frame; answered before it returns.
    virtual NavigationPolicy decidePolicyForNavigationAction(WebView& webView,
                                                             const NavigationAction& action) = 0;
    virtual void didFinishNavigation(WebView& webView) = 0;
    virtual void didFailNavigation(WebView& webView, const LoadError& error) = 0;
    // A new page took the main frame's place.
    virtual void didCommitNavigation(WebView&) {}
    // The web process behind the view ended; the view is blank until it loads again.
    virtual void webProcessDidTerminate(WebView& webView);
};

class UIDelegate {
  public:
    virtual ~UIDelegate() = default;
    // A page asks for a new window; the shell never shows one. The answer is the window the
    // page gets: none, or a stand-in this view made (makeStandIn) that the delegate keeps.
    virtual StandInView* createWebView(WebView& webView, const NavigationAction& action) = 0;
    virtual void runJavaScriptAlertPanel(WebView& webView, const std::string& message,
                                         std::function<void()> completion) = 0;
    virtual void runJavaScriptConfirmPanel(WebView& webView, const std::string& message,
                                           std::function<void(bool)> completion) = 0;
    virtual void runOpenPanel(
        WebView& webView, bool allowsMultipleSelection,
        std::function<void(std::optional<std::vector<std::string>>)> completion) = 0;
    // Answered before it returns; pageAddress is the requesting page's (the engine names no
    // more exact origin), empty when unknown.
    virtual PermissionDecision requestMediaCapturePermission(WebView& webView,
                                                             const std::string& pageAddress,
                                                             MediaCaptureType type) = 0;
};

struct WebViewConfiguration {
    // Names under which pages can post messages (window.webkit.messageHandlers.NAME).
    std::vector<std::string> scriptMessageHandlerNames;
    // Scripts run at document start in every frame.
    std::vector<std::string> userScripts;
    // The languages pages are asked for (Accept-Language), as language tags.
    std::vector<std::string> preferredLanguages;
};

enum class ResponsePolicy { allow, download };

// A response to a frame's navigation, as the download delegate decides on it.
struct NavigationResponse {
    // The media type without parameters; absent when the response names none.
    std::optional<std::string> mimeType;
    // The main frame's own document, not a sub-frame's.
    bool mainFrame = false;
    // Numbers the responses of a view: the download one becomes is named by it.
    std::uint64_t id = 0;
    // The response asks to be saved (Content-Disposition: attachment).
    bool attachment = false;
    // The view can show a document of its type.
    bool showable = true;
};

// Why a download did not end well.
struct DownloadFailure {
    // The transfer ended with fewer bytes than the response declared.
    bool incomplete = false;
    // Nothing arrived at all.
    bool empty = false;
    // The delegate stopped it for its size; what was written of it is gone.
    bool tooLarge = false;
    std::string description;
};

// Responses that become downloads, and the downloads' course; each download ends once, in
// downloadDidFinish or downloadDidFail, which name it by the id of its response. A download that
// no response decision here asked for never reaches the delegate: it is cancelled before it
// writes anything.
class DownloadDelegate {
  public:
    virtual ~DownloadDelegate() = default;
    // Called for every response of every frame.
    virtual ResponsePolicy decidePolicyForNavigationResponse(
        WebView& webView, const NavigationResponse& response) = 0;
    // The absolute path the download is to be written to, answered once, at once or later;
    // nothing is written before. None cancels the download, and nothing more is told of it.
    virtual void decideDestination(
        WebView& webView, std::uint64_t response, const std::string& suggestedName,
        std::function<void(const std::optional<std::string>& path)> answer) = 0;
    // Asked before anything is written (with the length the response declares, if any) and as
    // bytes arrive; false cancels the download, which then fails as too large.
    virtual bool downloadMayContinue(WebView& webView, std::uint64_t response,
                                     std::uint64_t received,
                                     std::optional<std::uint64_t> declared) = 0;
    // The saved file's path, none when the download names none.
    virtual void downloadDidFinish(WebView& webView, std::uint64_t response,
                                   const std::optional<std::string>& path) = 0;
    virtual void downloadDidFail(WebView& webView, std::uint64_t response,
                                 const DownloadFailure& failure) = 0;
};

struct WebViewDelegates {
    NavigationDelegate* navigation = nullptr;
    UIDelegate* ui = nullptr;
    DownloadDelegate* download = nullptr;
    ScriptMessageDelegate* scriptMessages = nullptr;
};

class WebView {
  public:
    WebView() = default;
    virtual ~WebView() = default;
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;
    virtual void setDelegates(const WebViewDelegates& delegates) = 0;
    virtual void setAllowsBackForwardNavigationGestures(bool allowed) = 0;
    // Loads generated markup with no base address (its address is about:blank).
    virtual void loadHTMLString(const std::string& html) = 0;
    // Loads an address; the time-out is in seconds.
    virtual void load(const std::string& url, double timeoutSeconds = 60) = 0;
    // Loads the whole request of an action that this view's delegate received.
    virtual void load(const NavigationAction& action) = 0;
    // Loads the page shown again, generated markup from its text.
    virtual void reload() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual double pageZoom() const = 0;
    virtual void setPageZoom(double zoom) = 0;
    // The address of the page shown, empty before the first load.
    virtual std::string url() const = 0;
    // Runs a script in the page's own world of one frame (a ScriptFrame id), without waiting
    // for it; a frame that is gone runs nothing.
    virtual void evaluateJavaScript(const std::string& script, std::uint64_t frameId) = 0;
    // The cookies of the view's site data; none when it keeps none.
    virtual CookieStore* cookieStore() { return nullptr; }
    // A stand-in for a new window a page of this view asked for (see StandInView); none where
    // the view cannot give one.
    virtual std::unique_ptr<StandInView> makeStandIn(StandInDecider) { return nullptr; }

    // A reference that expires when this view goes, for whoever must reach it later; it never
    // keeps the view alive.
    std::weak_ptr<WebView> weakReference() { return lifetime_; }

  private:
    // Owns nothing (its deleter does nothing): it ends with the view, and its weak references
    // with it.
    std::shared_ptr<WebView> lifetime_{this, [](WebView*) {}};
};

// Without a delegate's own answer the page is brought back.
inline void NavigationDelegate::webProcessDidTerminate(WebView& webView) {
    webView.reload();
}

}  // namespace hearthmill::platform
