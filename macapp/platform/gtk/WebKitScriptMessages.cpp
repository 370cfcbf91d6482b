// Passes messages between web pages and the application through an extension that runs in the web
// processes. Just before a process is launched, the extension's folder and the channel names are
// handed to the context. What the extension then sends arrives as a signal on the view, where it
// is checked by name and type, unpacked and given to the delegate, while scripts go the other way
// as messages to the page. prepareContext and the constructor both have to run before the context
// launches its first web process.
#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/WebKitScriptMessages.h"
#include "platform/gtk/StartUpMark.h"

#include <cstdlib>

namespace hearthmill::gtk {

namespace {
constexpr const char* scriptMessageName = "hearthmill.script-message";
constexpr const char* runScriptName = "hearthmill.run-script";
}  // namespace

std::string WebKitScriptMessages::extensionDirectory() {
    // A variable that is set but empty counts as unset, and the search goes on beside the
    // executable.
    if (const char* folder = std::getenv("HEARTHMILL_WEB_EXTENSIONS_DIR"); folder && *folder) {
        return folder;
    }
    // Read from the link, the result does not depend on the working directory: an executable in
    // /opt/app/bin gives /opt/app/bin/web-extensions.
    g_autofree char* executable = g_file_read_link("/proc/self/exe", nullptr);
    if (!executable) {
        return {};
    }
    g_autofree char* folder = g_path_get_dirname(executable);
    g_autofree char* extensions = g_build_filename(folder, "web-extensions", nullptr);
    return extensions;
}

void WebKitScriptMessages::prepareContext(WebKitWebContext* context) {
    // The sandbox hides every folder it was not given; an extension there is silently not
    // loaded.
    std::string directory = extensionDirectory();
    if (!directory.empty() && g_file_test(directory.c_str(), G_FILE_TEST_IS_DIR)) {
        webkit_web_context_add_path_to_sandbox(context, directory.c_str(), TRUE);
    } else {
        g_debug("no web extension folder at %s: pages cannot post messages", directory.c_str());
    }
}

WebKitScriptMessages::WebKitScriptMessages(WebKitWebContext* context, WebKitWebView* view,
                                           platform::WebView& owner,
                                           std::vector<std::string> channelNames)
    : context_(context),
      view_(view),
      owner_(owner),
      channelNames_(std::move(channelNames)),
      directory_(extensionDirectory()) {
    g_signal_connect(context_, "initialize-web-extensions", G_CALLBACK(onInitializeWebExtensions),
                     this);
    g_signal_connect(view_, "user-message-received", G_CALLBACK(onUserMessage), this);
}

WebKitScriptMessages::~WebKitScriptMessages() {
    // Neither pointer holds a reference, so the context and the view must still be alive here.
    // Without this, later signals would call into a destroyed object.
    g_signal_handlers_disconnect_by_data(context_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
}

void WebKitScriptMessages::onInitializeWebExtensions(WebKitWebContext* context,
                                                     WebKitScriptMessages* self) {
    // Emitted right before the context launches a web process.
    markStartUp("web process launched");
    webkit_web_context_set_web_extensions_directory(context, self->directory_.c_str());
    std::vector<const char*> names;
    for (const auto& name : self->channelNames_) {
        names.push_back(name.c_str());
    }
    // The length is passed, so the list needs no closing null, and no channels gives an empty
    // array. The variant copies the strings.
    webkit_web_context_set_web_extensions_initialization_user_data(
        context, g_variant_new_strv(names.data(), gssize(names.size())));
}

gboolean WebKitScriptMessages::onUserMessage(WebKitWebView*, WebKitUserMessage* message,
                                             WebKitScriptMessages* self) {
    if (g_strcmp0(webkit_user_message_get_name(message), scriptMessageName) != 0) {
        return FALSE;
    }
    GVariant* parameters = webkit_user_message_get_parameters(message);
    // g_variant_get needs a value of exactly this type. A message of another shape is dropped, yet
    // still counts as handled.
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sstbmsms)"))) {
        return TRUE;
    }
    const char* name = nullptr;
    const char* body = nullptr;
    guint64 frameId = 0;
    gboolean isMainFrame = FALSE;
    const char* url = nullptr;
    const char* origin = nullptr;
    // The & forms borrow text from the message instead of copying it, and an absent url or origin
    // comes out as null.
    g_variant_get(parameters, "(&s&stbm&sm&s)", &name, &body, &frameId, &isMainFrame, &url,
                  &origin);
    if (!self->delegate_) {
        return TRUE;
    }
    platform::ScriptMessage received{
        .name = name,
        // Text that is not JSON counts as no body.
        .body = nlohmann::json::parse(body, nullptr, false),
        .frame = {.id = frameId,
                  .isMainFrame = bool(isMainFrame),
                  .url = url ? std::optional<std::string>(url) : std::nullopt,
                  .origin = origin ? std::optional<std::string>(origin) : std::nullopt},
        .webView = &self->owner_};
    if (received.body.is_discarded()) {
        received.body = nullptr;
    }
    self->delegate_->didReceiveScriptMessage(received);
    return TRUE;
}

void WebKitScriptMessages::runScript(const std::string& script, std::uint64_t frameId) {
    // With no callback given, a script that could not be delivered is not reported.
    webkit_web_view_send_message_to_page(
        view_,
        webkit_user_message_new(runScriptName,
                                g_variant_new("(ts)", guint64(frameId), script.c_str())),
        nullptr, nullptr, nullptr);
}

}  // namespace hearthmill::gtk
