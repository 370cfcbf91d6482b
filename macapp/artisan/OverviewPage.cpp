#include "artisan/OverviewPage.h"

#include <glib.h>

#include <optional>
#include <string_view>

namespace hearthmill {

namespace {

std::string unescaped(std::string_view text) {
    std::string copy(text);
    g_autofree char* plain = g_uri_unescape_string(copy.c_str(), nullptr);
    return plain ? plain : copy;
}

// The value of the first item of that name; an item without "=" has no value.
std::optional<std::string> firstQueryValue(const char* query, const std::string& name) {
    if (!query) {
        return std::nullopt;
    }
    std::string_view rest(query);
    while (true) {
        std::size_t end = rest.find('&');
        std::string_view item = rest.substr(0, end);
        std::size_t equals = item.find('=');
        if (unescaped(item.substr(0, equals)) == name) {
            if (equals == std::string_view::npos) {
                return std::nullopt;
            }
            return unescaped(item.substr(equals + 1));
        }
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(end + 1);
    }
}

}  // namespace

bool showsOverview(const std::string& url) {
    g_autoptr(GUri) uri = g_uri_parse(
        url.c_str(), GUriFlags(G_URI_FLAGS_ENCODED_PATH | G_URI_FLAGS_ENCODED_QUERY), nullptr);
    if (!uri) {
        return false;
    }
    std::string tab = firstQueryValue(g_uri_get_query(uri), "tab").value_or("overview");
    // The path as a URL's path accessor gives it: decoded, without a trailing "/" unless it is
    // "/" alone, so only the root page still ends in "/".
    std::string path = unescaped(g_uri_get_path(uri));
    if (path.size() > 1 && path.ends_with('/')) {
        path.pop_back();
    }
    return path.ends_with('/') && tab == "overview";
}

}  // namespace hearthmill
