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
    std::unique_ptr<CookieRequest> request(static_cast<CookieRequest*>(data));
    g_autoptr(GError) error = nullptr;
    GList* list =
        webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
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

void WebKitCookieJar::getAllCookies(std::function<void(std::vector<platform::Cookie>)> completion) {
    auto* request = new CookieRequest{alive_, std::move(completion)};
    webkit_cookie_manager_get_all_cookies(manager_, nullptr, cookiesArrived, request);
}

platform::HeaderFields WebKitCookieJar::requestHeaderFields(
    const std::vector<platform::Cookie>& cookies) const {
    if (cookies.empty()) {
        return {};
    }
    GSList* list = nullptr;
    for (const auto& cookie : cookies) {
        list =
            g_slist_prepend(list, soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(),
                                                  cookie.domain.c_str(), cookie.path.c_str(), -1));
    }
    list = g_slist_reverse(list);
    g_autofree char* header = soup_cookies_to_cookie_header(list);
    g_slist_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    return {{"Cookie", header}};
}

}  // namespace hearthmill::gtk
