// Runs one WebKitGTK view in a web context of its own and translates the engine's signals into
// calls of the shell's delegates. Decisions on navigations, windows, dialogs, files and
// permissions go to a delegate and its answer goes back to the engine, either at once or through a
// callback that keeps the request alive. A load by address passes through a small set of shared
// fields (the pending address, the deadline, the failed and timed-out flags), which the load
// signals read and clear so that each outcome is reported as what it was. Construction order
// matters: sandbox folders first, languages last.
#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/WebKitWebViewHost.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gtk/SoftwareRendering.h"
#include "platform/gtk/StartUpMark.h"
#include "platform/gtk/WebKitNavigationRequest.h"
#include "platform/gtk/WebKitStandInView.h"

namespace hearthmill::gtk {

namespace {

// A load of a web address that commits an empty page of no resource at all (not even generated
// markup) never reached its server.
bool refusedBeforeItStarted(const std::string& started, WebKitWebView* view) {
    // All the conditions are needed: an address that began as about:blank, or a web address that
    // did bring a resource, is an ordinary commit.
    const char* committed = webkit_web_view_get_uri(view);
    return (g_str_has_prefix(started.c_str(), "http:") ||
            g_str_has_prefix(started.c_str(), "https:")) &&
           committed && g_str_equal(committed, "about:blank") &&
           !webkit_web_view_get_main_resource(view);
}

// The order of tests does not matter, as an error has one domain and code. A null error matches
// nothing and comes out as other.
platform::LoadErrorKind kindOf(const GError* error) {
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return platform::LoadErrorKind::cancelled;
    }
    if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
        return platform::LoadErrorKind::interruptedByDownload;
    }
    return platform::LoadErrorKind::other;
}

// The caller owns the returned context. Everything set here has to be in place before the context
// starts a process, since a running sandbox does not gain folders afterwards.
WebKitWebContext* newWebContext(const std::string& dataFolder, const std::string& cacheFolder,
                                const std::string& sharedFolder) {
    g_autoptr(WebKitWebsiteDataManager) manager =
        webkit_website_data_manager_new("base-data-directory", dataFolder.c_str(),
                                        "base-cache-directory", cacheFolder.c_str(), nullptr);
    // Cookies outlive the process only with a store of their own.
    g_autofree char* cookies = g_build_filename(dataFolder.c_str(), "cookies.sqlite", nullptr);
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager), cookies,
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    // Remote pages are untrusted content.
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    // TRUE makes the folder read-only for web processes. An empty name means there is nothing to
    // share.
    if (!sharedFolder.empty()) {
        webkit_web_context_add_path_to_sandbox(context, sharedFolder.c_str(), TRUE);
    }
    WebKitScriptMessages::prepareContext(context);
    return context;
}

}  // namespace

WebKitWebViewHost::WebKitWebViewHost(const platform::WebViewConfiguration& configuration,
                                     const std::string& dataFolder, const std::string& cacheFolder,
                                     const std::string& sharedFolder)
    : context_(newWebContext(dataFolder, cacheFolder, sharedFolder)) {
    g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
    // Registering a name makes the message handler of that name exist in the pages'
    // window.webkit.messageHandlers. The messages themselves are received by scriptMessages_.
    for (const auto& name : configuration.scriptMessageHandlerNames) {
        webkit_user_content_manager_register_script_message_handler(content, name.c_str());
    }
    for (const auto& source : configuration.userScripts) {
        // The two nulls are the allow and block lists, so the script goes into pages of every
        // address. Injected at document start, it runs before the page's own scripts.
        g_autoptr(WebKitUserScript) script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
    }
    // The context and the content manager can only be given while the view is being constructed. A
    // new widget starts with a floating reference, which is sunk here so that view_ holds a real
    // one.
    view_.reset(WEBKIT_WEB_VIEW(
        g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                       "user-content-manager", content, nullptr))));
    WebKitSettings* settings = webkit_web_view_get_settings(view_.get());
    // Pages may ask for the microphone, as in a browser; the shell decides each request.
    webkit_settings_set_enable_media_stream(settings, TRUE);
    // Only a value that begins with 1 turns this on; 0 or an empty value leaves the real devices
    // in use.
    if (const char* mock = std::getenv("HEARTHMILL_MOCK_CAPTURE_DEVICES"); mock && *mock == '1') {
        webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
    }
    if (!hardwareAccelerationWanted()) {
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    // Needed before the signals below are connected: onDecidePolicy and onCreate use it without a
    // null check.
    userInput_ = std::make_unique<WebKitUserInput>(view_.get());
    g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(view_.get(), "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(view_.get(), "load-failed", G_CALLBACK(onLoadFailed), this);
    g_signal_connect(view_.get(), "create", G_CALLBACK(onCreate), this);
    g_signal_connect(view_.get(), "script-dialog", G_CALLBACK(onScriptDialog), this);
    g_signal_connect(view_.get(), "run-file-chooser", G_CALLBACK(onFileChooser), this);
    g_signal_connect(view_.get(), "permission-request", G_CALLBACK(onPermissionRequest), this);
    g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(onWebProcessTerminated),
                     this);
    // A testing switch: a shorter time-out of the loads of server addresses.
    if (const char* timeout = std::getenv("HEARTHMILL_LOAD_TIMEOUT_SECONDS")) {
        // Text that is not a number gives 0, and startLoad takes 0 or less as no override. The
        // parse ignores the locale, so 0.5 is read the same everywhere.
        loadTimeoutOverride_ = g_ascii_strtod(timeout, nullptr);
    }
    // After the host's own decide-policy handler, which leaves response decisions to it.
    downloads_ = std::make_unique<WebKitDownloads>(*this, view_.get(), context_.get());
    // Built before the languages are set and before any load, so that it is already listening when
    // the first web process is launched.
    scriptMessages_ = std::make_unique<WebKitScriptMessages>(
        context_.get(), view_.get(), *this, configuration.scriptMessageHandlerNames);
    // Telling the context its languages starts its network process: the sandbox's folders
    // must be settled before.
    if (!configuration.preferredLanguages.empty()) {
        std::vector<const char*> languages;
        for (const auto& language : configuration.preferredLanguages) {
            languages.push_back(language.c_str());
        }
        // The call takes no length: the null ends the list. The other entries point into the
        // configuration's strings, which outlive the call.
        languages.push_back(nullptr);
        webkit_web_context_set_preferred_languages(context_.get(), languages.data());
    }
}

WebKitWebViewHost::~WebKitWebViewHost() {
    // Another holder of a reference can keep the view alive after this object, and its signals
    // must not reach the host then.
    g_signal_handlers_disconnect_by_data(view_.get(), this);
}

// Any of the delegates may be null; the handlers here test for the one they need at each signal.
// Downloads and script messages keep their own pointer, so a change has to be passed on to them
// too.
void WebKitWebViewHost::setDelegates(const platform::WebViewDelegates& delegates) {
    delegates_ = delegates;
    downloads_->setDelegate(delegates.download);
    scriptMessages_->setDelegate(delegates.scriptMessages);
}

void WebKitWebViewHost::setAllowsBackForwardNavigationGestures(bool allowed) {
    webkit_settings_set_enable_back_forward_navigation_gestures(
        webkit_web_view_get_settings(view_.get()), allowed);
}

void WebKitWebViewHost::loadHTMLString(const std::string& html) {
    // An address still waiting for its turn is dropped, or the end of this load would start it and
    // replace the markup. The text is kept for reload().
    pendingLoad_.reset();
    loadDeadline_.reset();
    lastHTML_ = html;
    requestedAddress_.clear();
    webkit_web_view_load_html(view_.get(), html.c_str(), nullptr);
}

void WebKitWebViewHost::load(const std::string& url, double timeoutSeconds) {
    // A view that shows nothing or about:blank has no old page to clear and starts the load
    // directly. Otherwise the load takes two steps: an empty page now, and the address from
    // onLoadChanged once that page has finished.
    const char* shown = webkit_web_view_get_uri(view_.get());
    if (shown && *shown && !g_str_equal(shown, "about:blank")) {
        // A page stays up until the next one arrives: clear it at once.
        pendingLoad_.emplace(url, timeoutSeconds);
        loadDeadline_.reset();
        requestedAddress_.clear();
        webkit_web_view_load_html(view_.get(), "", nullptr);
        return;
    }
    startLoad(url, timeoutSeconds);
}

void WebKitWebViewHost::startLoad(const std::string& url, double timeoutSeconds) {
    pendingLoad_.reset();
    // A flag left by an earlier deadline would make a later, unrelated failure read as a time-out.
    loadTimedOut_ = false;
    // Set before the load begins, because the start signal takes the address from here when the
    // view has none yet.
    requestedAddress_ = url;
    webkit_web_view_load_uri(view_.get(), url.c_str());
    double seconds = loadTimeoutOverride_ > 0 ? loadTimeoutOverride_ : timeoutSeconds;
    if (seconds > 0) {
        // The timer counts milliseconds: 30 seconds become 30000, while 2000000 seconds would be
        // 2e9 and are cut to 1e9, which fits a guint. Zero or less means no deadline at all.
        loadDeadline_.reset(
            g_timeout_add(static_cast<guint>(std::min(seconds * 1000, 1e9)), onLoadDeadline, this));
    } else {
        loadDeadline_.reset();
    }
}

gboolean WebKitWebViewHost::onLoadDeadline(gpointer data) {
    auto* self = static_cast<WebKitWebViewHost*>(data);
    // The source ends through the return value below, so its id is let go first; onLoadFailed
    // resets loadDeadline_ and must not find an id that is already finished.
    self->loadDeadline_.release();
    g_debug("load timed out");
    // The load ends as cancelled; it is reported as the failure it is.
    self->loadTimedOut_ = true;
    webkit_web_view_stop_loading(self->view_.get());
    return G_SOURCE_REMOVE;
}

void WebKitWebViewHost::load(const platform::NavigationAction& action) {
    // The cast is unchecked: the action must be one that this backend made. One without a request
    // is ignored, and the load gets no deadline here.
    const auto& request = static_cast<const WebKitNavigationRequest&>(action);
    if (request.request()) {
        webkit_web_view_load_request(view_.get(), request.request());
    }
}

void WebKitWebViewHost::reload() {
    // Generated markup has no address to load again from (above all after its web process
    // ended): it comes from its text.
    const char* uri = webkit_web_view_get_uri(view_.get());
    // The view's address is tested as well because lastHTML_ keeps its text after a later load by
    // address; such a page is reloaded from its server.
    if (!lastHTML_.empty() && (!uri || g_str_equal(uri, "about:blank"))) {
        webkit_web_view_load_html(view_.get(), lastHTML_.c_str(), nullptr);
    } else {
        webkit_web_view_reload(view_.get());
    }
}

void WebKitWebViewHost::goBack() {
    webkit_web_view_go_back(view_.get());
}

void WebKitWebViewHost::goForward() {
    webkit_web_view_go_forward(view_.get());
}

double WebKitWebViewHost::pageZoom() const {
    return webkit_web_view_get_zoom_level(view_.get());
}

void WebKitWebViewHost::setPageZoom(double zoom) {
    webkit_web_view_set_zoom_level(view_.get(), zoom);
}

std::string WebKitWebViewHost::url() const {
    const char* uri = webkit_web_view_get_uri(view_.get());
    return uri ? uri : "";
}

void WebKitWebViewHost::evaluateJavaScript(const std::string& script, std::uint64_t frameId) {
    // The script goes by way of the extension, which can tell frames apart by the id its messages
    // carry. No result comes back.
    scriptMessages_->runScript(script, frameId);
}

gboolean WebKitWebViewHost::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, WebKitWebViewHost* self) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(navigation);
            // gestureOf changes its own state, since the first action after a press uses that
            // press up, so it is asked once for each decision.
            WebKitNavigationRequest request(webkit_navigation_action_get_request(action),
                                            self->userInput_->gestureOf(action));
            auto policy =
                self->delegates_.navigation
                    ? self->delegates_.navigation->decidePolicyForNavigationAction(*self, request)
                    : platform::NavigationPolicy::allow;
            if (policy == platform::NavigationPolicy::allow) {
                webkit_policy_decision_use(decision);
            } else {
                webkit_policy_decision_ignore(decision);
            }
            return TRUE;
        }
        // The gesture is not looked up here: onCreate does that for the same action, and asking
        // twice would count one action as two.
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            // Let WebKit go on to "create", where every new-window request is answered once.
            webkit_policy_decision_use(decision);
            return TRUE;
        // Returning FALSE lets the next handler have the decision.
        default:
            return FALSE;
    }
}

namespace {
// The start-up timeline's view of a load: committed is the first byte of the page.
void markLoad(WebKitWebView* view, WebKitLoadEvent event) {
    static constexpr const char* names[] = {"load started", "load redirected", "load committed",
                                            "load finished"};
    // The event is used as an index into names, so a value outside the four known ones must not
    // get through.
    if (event >= WEBKIT_LOAD_STARTED && event <= WEBKIT_LOAD_FINISHED) {
        const char* uri = webkit_web_view_get_uri(view);
        markStartUp(names[event], uri ? uri : "");
    }
}
}  // namespace

void WebKitWebViewHost::onLoadChanged(WebKitWebView* view, WebKitLoadEvent event,
                                      WebKitWebViewHost* self) {
    markLoad(view, event);
    if (event == WEBKIT_LOAD_STARTED) {
        self->currentLoadFailed_ = false;
        // A load the shell asked for may start before the view knows its address.
        const char* uri = webkit_web_view_get_uri(view);
        // The requested address serves one start only. Were it kept, a later load whose address is
        // not yet known would be taken for the shell's earlier request.
        self->startedURI_ = uri && *uri ? uri : self->requestedAddress_;
        self->requestedAddress_.clear();
    } else if (event == WEBKIT_LOAD_COMMITTED) {
        if (refusedBeforeItStarted(self->startedURI_, view)) {
            // WebKit answers an address it will not connect to (a port it blocks, such as 6000)
            // with an empty page and no failure: report one, as for any address that fails.
            g_debug("load refused: %s", self->startedURI_.c_str());
            // The finished event that still follows then reports nothing, so the shell hears of
            // one failure and no success.
            self->currentLoadFailed_ = true;
            if (self->delegates_.navigation) {
                self->delegates_.navigation->didFailNavigation(
                    *self, {.kind = platform::LoadErrorKind::other,
                            .description = "The address was refused before it was loaded."});
            }
            return;
        }
        if (self->delegates_.navigation) {
            self->delegates_.navigation->didCommitNavigation(*self);
        }
    } else if (event == WEBKIT_LOAD_FINISHED) {
        self->loadDeadline_.reset();
        if (self->pendingLoad_) {
            // The empty page that cleared the old one: now the address itself.
            auto [url, timeout] = *self->pendingLoad_;
            // A failure noted so far belongs to the page being left, not to the address that
            // starts now.
            self->currentLoadFailed_ = false;
            self->startLoad(url, timeout);
            return;
        }
        // WebKit reports the end of a failed load as finished too.
        if (!self->currentLoadFailed_ && self->delegates_.navigation) {
            self->delegates_.navigation->didFinishNavigation(*self);
        }
        self->currentLoadFailed_ = false;
    }
}

gboolean WebKitWebViewHost::onLoadFailed(WebKitWebView*, WebKitLoadEvent, const char*,
                                         GError* error, WebKitWebViewHost* self) {
    // Set before the delegate is called, so that the finished event which follows a failure is not
    // reported as a success.
    self->currentLoadFailed_ = true;
    self->loadDeadline_.reset();
    g_debug("load failed: %s", error ? error->message : "");
    if (self->delegates_.navigation) {
        platform::LoadError failure{.kind = kindOf(error),
                                    .description = error ? error->message : ""};
        // After a deadline the error says cancelled, and the flag turns it into a failure of kind
        // other. Reading clears the flag, so it explains one failure only.
        if (std::exchange(self->loadTimedOut_, false)) {
            failure = {.kind = platform::LoadErrorKind::other,
                       .description = "The server did not answer in time."};
        }
        self->delegates_.navigation->didFailNavigation(*self, failure);
    }
    // Never WebKit's own error page.
    return TRUE;
}

GtkWidget* WebKitWebViewHost::onCreate(WebKitWebView*, WebKitNavigationAction* action,
                                       WebKitWebViewHost* self) {
    if (!self->delegates_.ui) {
        return nullptr;
    }
    WebKitNavigationRequest request(webkit_navigation_action_get_request(action),
                                    self->userInput_->gestureOf(action));
    auto* standIn =
        dynamic_cast<WebKitStandInView*>(self->delegates_.ui->createWebView(*self, request));
    // The page gets the stand-in as its window; WebKit takes no reference of its own.
    return standIn ? standIn->widget() : nullptr;
}

std::unique_ptr<platform::StandInView> WebKitWebViewHost::makeStandIn(
    platform::StandInDecider decide) {
    return std::make_unique<WebKitStandInView>(view_.get(), std::move(decide));
}

gboolean WebKitWebViewHost::onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog,
                                           WebKitWebViewHost* self) {
    auto type = webkit_script_dialog_get_dialog_type(dialog);
    if (!self->delegates_.ui ||
        (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM)) {
        // Prompts and questions before leaving a page fall through to WebKit's own handling, as
        // does every dialog when there is no UI delegate.
        return FALSE;
    }
    const char* text = webkit_script_dialog_get_message(dialog);
    std::string message = text ? text : "";
    // The answer comes later; the dialog lives until then.
    std::shared_ptr<WebKitScriptDialog> held(webkit_script_dialog_ref(dialog),
                                             webkit_script_dialog_unref);
    // WebKit forgets the dialog when it is closed and lets go of it after this handler: an
    // answer given at once (dialogs the user turned off) is closed from the main loop.
    auto emitting = std::make_shared<bool>(true);
    // Both captures are shared pointers held by value, so a copy that the delegate keeps still has
    // the dialog, and sees the flag change, long after this handler has returned.
    auto finish = [held, emitting](std::optional<bool> confirmed) {
        // An alert passes no value, because only a confirm dialog has an answer to set.
        if (confirmed) {
            webkit_script_dialog_confirm_set_confirmed(held.get(), *confirmed);
        }
        if (!*emitting) {
            webkit_script_dialog_close(held.get());
            return;
        }
        using Held = std::shared_ptr<WebKitScriptDialog>;
        // The heap copy holds the dialog's reference until the main loop has closed it; the last
        // function then deletes the copy.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            +[](gpointer later) -> gboolean {
                webkit_script_dialog_close(static_cast<Held*>(later)->get());
                return G_SOURCE_REMOVE;
            },
            new Held(held), +[](gpointer later) { delete static_cast<Held*>(later); });
    };
    if (type == WEBKIT_SCRIPT_DIALOG_ALERT) {
        self->delegates_.ui->runJavaScriptAlertPanel(*self, message,
                                                     [finish] { finish(std::nullopt); });
    } else {
        self->delegates_.ui->runJavaScriptConfirmPanel(*self, message,
                                                       [finish](bool ok) { finish(ok); });
    }
    *emitting = false;
    return TRUE;
}

gboolean WebKitWebViewHost::onFileChooser(WebKitWebView*, WebKitFileChooserRequest* request,
                                          WebKitWebViewHost* self) {
    if (!self->delegates_.ui) {
        return FALSE;
    }
    // The callback may run after this handler has returned, so it carries a reference of its own
    // to the request.
    std::shared_ptr<WebKitFileChooserRequest> held(
        WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request)), GObjectUnref());
    self->delegates_.ui->runOpenPanel(
        *self, webkit_file_chooser_request_get_select_multiple(request),
        [held](std::optional<std::vector<std::string>> files) {
            WebKitFileChooserRequest* chooser = held.get();
            // No value means the user cancelled. The path list ends with a null and borrows its
            // strings from files, so it is valid only during this call.
            if (files) {
                std::vector<const char*> paths;
                for (const auto& file : *files) {
                    paths.push_back(file.c_str());
                }
                paths.push_back(nullptr);
                webkit_file_chooser_request_select_files(chooser, paths.data());
            } else {
                webkit_file_chooser_request_cancel(chooser);
            }
        });
    return TRUE;
}

gboolean WebKitWebViewHost::onPermissionRequest(WebKitWebView* view,
                                                WebKitPermissionRequest* request,
                                                WebKitWebViewHost* self) {
    // Requests for anything other than capture devices are denied without asking, and so is
    // capture when no UI delegate can decide.
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) || !self->delegates_.ui) {
        webkit_permission_request_deny(request);
        return TRUE;
    }
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    bool audio = webkit_user_media_permission_is_for_audio_device(media);
    bool video = webkit_user_media_permission_is_for_video_device(media);
    // Audio and video together give cameraAndMicrophone, audio alone gives microphone, and what
    // remains is camera.
    platform::MediaCaptureType type = audio && video
                                          ? platform::MediaCaptureType::cameraAndMicrophone
                                      : audio ? platform::MediaCaptureType::microphone
                                              : platform::MediaCaptureType::camera;
    // WebKitGTK does not say which origin asks: the main frame's page stands for it.
    const char* page = webkit_web_view_get_uri(view);
    // Unlike dialogs and file choosers, this question is answered before the handler returns, so
    // the request needs no extra reference.
    if (self->delegates_.ui->requestMediaCapturePermission(*self, page ? page : "", type) ==
        platform::PermissionDecision::grant) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
    return TRUE;
}

void WebKitWebViewHost::onWebProcessTerminated(WebKitWebView*,
                                               WebKitWebProcessTerminationReason reason,
                                               WebKitWebViewHost* self) {
    g_debug("web process ended (%d)", int(reason));
    // A dead web process leaves the window blank; the shell decides how to bring it back.
    if (self->delegates_.navigation) {
        self->delegates_.navigation->webProcessDidTerminate(*self);
    } else {
        // With nobody to decide, the page is brought back at once; generated markup comes from its
        // kept text.
        self->reload();
    }
}

}  // namespace hearthmill::gtk
