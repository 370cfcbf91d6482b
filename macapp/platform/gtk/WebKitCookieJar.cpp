// Asks WebKit's cookie manager for the cookies of an address and turns a list of cookies into a
// Cookie request header. Each question travels as a heap-allocated request through the user data
// of a C callback, and is freed once answered, by cookiesArrived or by the idle source. The
// request holds only a weak reference to the jar's flag, so a late answer frees it without calling
// the completion.
#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/WebKitCookieJar.h"

#include <libsoup/soup.h>

namespace hearthmill::gtk {

namespace {

struct CookieRequest {
    std::weak_ptr<bool> alive;
    std::function<void(std::vector<platform::Cookie>)> completion;
};

void cookiesArrived(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes the request back first, so that it is freed on each way out.
    std::unique_ptr<CookieRequest> request(static_cast<CookieRequest*>(data));
    g_autoptr(GError) error = nullptr;
    GList* list =
        webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
    std::vector<platform::Cookie> cookies;
    for (GList* item = list; item != nullptr; item = item->next) {
        auto* cookie = static_cast<SoupCookie*>(item->data);
        const char* path = soup_cookie_get_path(cookie);
        cookies.push_back({.name = soup_cookie_get_name(cookie),
                           .value = soup_cookie_get_value(cookie),
                           .domain = soup_cookie_get_domain(cookie),
                           .path = path ? path : ""});
    }
    g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    // After an error the list is null and the completion gets an empty vector, just as for an
    // address without cookies.
    if (error) {
        g_debug("cookies: %s", error->message);
    }
    if (!request->alive.expired()) {
        request->completion(std::move(cookies));
    }
}

}  // namespace

WebKitCookieJar::WebKitCookieJar(WebKitWebContext* context)
    : manager_(webkit_website_data_manager_get_cookie_manager(
          webkit_web_context_get_website_data_manager(context))) {}

WebKitCookieJar::~WebKitCookieJar() = default;

// The network process answers by the rules it sends cookies with, so the upload gets what a
// page load of that address would.
void WebKitCookieJar::getCookies(const std::string& address,
                                 std::function<void(std::vector<platform::Cookie>)> completion) {
    auto* request = new CookieRequest{alive_, std::move(completion)};
    const char* scheme = g_uri_peek_scheme(address.c_str());
    // An address without a scheme gives null here, which g_strcmp0 accepts and finds unequal to
    // both. The empty answer comes from the main loop, so the completion does not run inside this
    // call.
    if (g_strcmp0(scheme, "http") != 0 && g_strcmp0(scheme, "https") != 0) {
        // The manager takes only web addresses; no cookie goes anywhere else.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* waiting = static_cast<CookieRequest*>(data);
                if (!waiting->alive.expired()) {
                    waiting->completion({});
                }
                return G_SOURCE_REMOVE;
            },
            request, [](gpointer data) { delete static_cast<CookieRequest*>(data); });
        return;
    }
    webkit_cookie_manager_get_cookies(manager_, address.c_str(), nullptr, cookiesArrived, request);
}

platform::HeaderFields WebKitCookieJar::requestHeaderFields(
    const std::vector<platform::Cookie>& cookies) const {
    if (cookies.empty()) {
        return {};
    }
    g_autoslist(SoupCookie) list = nullptr;
    for (const auto& cookie : cookies) {
        list =
            g_slist_prepend(list, soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(),
                                                  cookie.domain.c_str(), cookie.path.c_str(), -1));
    }
    // Prepending and one reversal keep the caller's order without walking the list for each
    // cookie.
    list = g_slist_reverse(list);
    g_autofree char* header = soup_cookies_to_cookie_header(list);
    return {{"Cookie", header}};
}

}  // namespace hearthmill::gtk
