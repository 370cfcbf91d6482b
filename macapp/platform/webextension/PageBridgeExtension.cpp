// The web process side of the page bridge. In every frame it replaces the post of the shell's
// message channels by one bound to that frame, which sends the channel, the body as JSON and
// the frame (its id, whether it is the main frame, its document's address and security origin)
// to the UI process; a page cannot name another frame or origin this way. It also runs the shell's
// scripts in one frame, named by its id.
#define G_LOG_DOMAIN "Hearthmill"

#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/StartUpMark.h"
#include "platform/webextension/FontConfigPreload.h"

namespace {

constexpr const char* scriptMessageName = "hearthmill.script-message";
constexpr const char* runScriptName = "hearthmill.run-script";

// The channel names the UI process registered, given once at initialisation.
std::vector<std::string> channelNames;

// A world of our own, where the page's scripts cannot replace what a frame's global object
// answers (in the page's world `self.origin` is a property the page may overwrite).
WebKitScriptWorld* ownWorld = nullptr;

// Frames by id, for running a script in one of them; weak, as the page owns its frames.
std::map<std::uint64_t, std::unique_ptr<GWeakRef, void (*)(GWeakRef*)>> frames;

// A result nobody looks at.
void drop(JSCValue* value) {
    if (value) {
        g_object_unref(value);
    }
}

void freeWeakRef(GWeakRef* ref) {
    g_weak_ref_clear(ref);
    delete ref;
}

void rememberFrame(WebKitFrame* frame) {
    auto* ref = new GWeakRef;
    g_weak_ref_init(ref, frame);
    frames.insert_or_assign(webkit_frame_get_id(frame),
                            std::unique_ptr<GWeakRef, void (*)(GWeakRef*)>(ref, freeWeakRef));
    // Forget frames that are gone, so the map does not grow with every navigation.
    for (auto it = frames.begin(); it != frames.end();) {
        GObject* alive = static_cast<GObject*>(g_weak_ref_get(it->second.get()));
        if (alive) {
            g_object_unref(alive);
            ++it;
        } else {
            it = frames.erase(it);
        }
    }
}

// The frame's security origin as the engine keeps it: "null" when opaque (a sandboxed frame),
// the parent's for about:blank and srcdoc documents; none when it cannot be read.
char* securityOriginOf(WebKitFrame* frame) {
    g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, ownWorld);
    if (!context) {
        return nullptr;
    }
    g_autoptr(JSCValue) origin = jsc_context_evaluate(context, "self.origin", -1);
    if (jsc_context_get_exception(context)) {
        jsc_context_clear_exception(context);
        return nullptr;
    }
    return origin && jsc_value_is_string(origin) ? jsc_value_to_string(origin) : nullptr;
}

// What the native post function of one frame knows.
struct FrameBinding {
    GWeakRef page;
    GWeakRef frame;
};

void freeBinding(gpointer data) {
    auto* binding = static_cast<FrameBinding*>(data);
    g_weak_ref_clear(&binding->page);
    g_weak_ref_clear(&binding->frame);
    delete binding;
}

// Called from the page as post(channel, body); sends the message with the bound frame.
void post(GPtrArray* arguments, FrameBinding* binding) {
    if (arguments->len < 1) {
        return;
    }
    auto* nameValue = JSC_VALUE(g_ptr_array_index(arguments, 0));
    if (!jsc_value_is_string(nameValue)) {
        return;
    }
    g_autofree char* name = jsc_value_to_string(nameValue);
    g_autofree char* body = nullptr;
    if (arguments->len >= 2) {
        auto* bodyValue = JSC_VALUE(g_ptr_array_index(arguments, 1));
        body = jsc_value_to_json(bodyValue, 0);
        // A value JSON cannot hold (a cycle, a BigInt) counts as no body.
        JSCContext* context = jsc_value_get_context(bodyValue);
        if (jsc_context_get_exception(context)) {
            jsc_context_clear_exception(context);
        }
    }
    g_autoptr(GObject) page = static_cast<GObject*>(g_weak_ref_get(&binding->page));
    g_autoptr(GObject) frameObject = static_cast<GObject*>(g_weak_ref_get(&binding->frame));
    if (!page || !frameObject) {
        return;
    }
    auto* frame = WEBKIT_FRAME(frameObject);
    const char* uri = webkit_frame_get_uri(frame);
    g_autofree char* origin = securityOriginOf(frame);
    GVariant* parameters =
        g_variant_new("(sstbmsms)", name, body ? body : "null", guint64(webkit_frame_get_id(frame)),
                      webkit_frame_is_main_frame(frame), uri && *uri ? uri : nullptr, origin);
    webkit_web_page_send_message_to_view(WEBKIT_WEB_PAGE(page),
                                         webkit_user_message_new(scriptMessageName, parameters),
                                         nullptr, nullptr, nullptr);
}

// Replaces each channel's post in the frame and keeps the handler objects reachable from the
// frame's global object: otherwise WebKit may drop one and hand out a fresh one without it.
constexpr const char* installer = R"JS(
(function (post, names) {
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (!handlers) return;
    var kept = [];
    names.forEach(function (name) {
        var handler = handlers[name];
        if (!handler) return;
        Object.defineProperty(handler, 'postMessage', {
            value: function (body) { post(name, body); }
        });
        kept.push(handler);
    });
    Object.defineProperty(window, Symbol('pageBridge'), {value: kept});
})
)JS";

void onWindowObjectCleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    rememberFrame(frame);
    g_autoptr(JSCContext) context = webkit_frame_get_js_context(frame);
    auto* binding = new FrameBinding;
    g_weak_ref_init(&binding->page, page);
    g_weak_ref_init(&binding->frame, frame);
    // The variadic form hands the callback all arguments as one array.
    g_autoptr(JSCValue) postFunction = jsc_value_new_function_variadic(
        context, nullptr, G_CALLBACK(post), binding, freeBinding, G_TYPE_NONE);
    g_autoptr(GPtrArray) nameValues = g_ptr_array_new_with_free_func(g_object_unref);
    for (const auto& name : channelNames) {
        g_ptr_array_add(nameValues, jsc_value_new_string(context, name.c_str()));
    }
    g_autoptr(JSCValue) nameArray = jsc_value_new_array_from_garray(context, nameValues);
    g_autoptr(JSCValue) install = jsc_context_evaluate(context, installer, -1);
    drop(jsc_value_function_call(install, JSC_TYPE_VALUE, postFunction, JSC_TYPE_VALUE, nameArray,
                                 G_TYPE_NONE));
    if (JSCException* exception = jsc_context_get_exception(context)) {
        g_debug("page bridge not installed: %s", jsc_exception_get_message(exception));
        jsc_context_clear_exception(context);
    }
}

gboolean onPageMessage(WebKitWebPage*, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), runScriptName) != 0) {
        return FALSE;
    }
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ts)"))) {
        return TRUE;
    }
    guint64 frameId = 0;
    const char* script = nullptr;
    g_variant_get(parameters, "(t&s)", &frameId, &script);
    auto found = frames.find(frameId);
    if (found == frames.end()) {
        return TRUE;
    }
    g_autoptr(GObject) frame = static_cast<GObject*>(g_weak_ref_get(found->second.get()));
    if (!frame) {
        frames.erase(found);
        return TRUE;
    }
    g_autoptr(JSCContext) context = webkit_frame_get_js_context(WEBKIT_FRAME(frame));
    drop(jsc_context_evaluate(context, script, -1));
    if (jsc_context_get_exception(context)) {
        jsc_context_clear_exception(context);
    }
    return TRUE;
}

void onPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    hearthmill::gtk::markStartUp("web page created");
    g_signal_connect(page, "user-message-received", G_CALLBACK(onPageMessage), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* userData) {
    // The shell's first moment inside the web process: what lies before it since the launch is
    // the sandbox's set-up, the process's linking and the engine's own start.
    hearthmill::gtk::markStartUp("web extension initialized");
    // The process ends when the UI process ends it; the thread holds only fontconfig's state.
    hearthmill::webextension::startLoadingFontConfiguration().detach();
    if (userData && g_variant_is_of_type(const_cast<GVariant*>(userData), G_VARIANT_TYPE("as"))) {
        gsize count = 0;
        g_autofree const char** names = g_variant_get_strv(const_cast<GVariant*>(userData), &count);
        for (gsize i = 0; i < count; ++i) {
            channelNames.emplace_back(names[i]);
        }
    }
    ownWorld = webkit_script_world_new();
    g_signal_connect(extension, "page-created", G_CALLBACK(onPageCreated), nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(onWindowObjectCleared), nullptr);
}
