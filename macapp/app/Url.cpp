#include "app/Url.h"

#include <glib.h>

#include <memory>

#include "app/EngineHost.h"
#include "app/NullableText.h"
#include "app/UriPtr.h"

namespace hearthmill {

namespace {

// Path, query and fragment stay as written: decoding them would change the address when it is
// printed back (an escaped "&" or "/" would become a real one).
constexpr auto uriFlags =
    GUriFlags(G_URI_FLAGS_ENCODED_PATH | G_URI_FLAGS_ENCODED_QUERY | G_URI_FLAGS_ENCODED_FRAGMENT);

std::string asciiLower(const char* text) {
    g_autofree char* lowered = g_ascii_strdown(text, -1);
    return lowered;
}

// GLib reads an address with no host whose path begins with "//" ("http:/..//x") but cannot
// print it back (it would read as one with a host): it answers NULL, with a critical warning.
// Such an address is none.
std::optional<std::string> printed(GUri* uri) {
    if (!g_uri_get_host(uri) && g_str_has_prefix(g_uri_get_path(uri), "//")) {
        return std::nullopt;
    }
    g_autofree char* text = g_uri_to_string(uri);
    return textOf(text);
}

}  // namespace

std::optional<Url> Url::parse(const std::string& text) {
    UriPtr uri(g_uri_parse(text.c_str(), uriFlags, nullptr));
    if (!uri) {
        return std::nullopt;
    }
    auto printedText = printed(uri.get());
    if (!printedText) {
        return std::nullopt;
    }
    Url url;
    url.text_ = std::move(*printedText);
    url.scheme_ = g_uri_get_scheme(uri.get());
    const char* host = g_uri_get_host(uri.get());
    if (host && *host) {
        url.host_ = host;
    }
    // Only the scheme-normalising reading knows the default port; its text drops ":80", so it
    // gives the port alone.
    UriPtr normalised(
        g_uri_parse(text.c_str(), GUriFlags(uriFlags | G_URI_FLAGS_SCHEME_NORMALIZE), nullptr));
    if (normalised && g_uri_get_port(normalised.get()) >= 0) {
        url.port_ = g_uri_get_port(normalised.get());
    }
    return url;
}

std::optional<std::string> Url::origin() const {
    if (!host_ || !port_) {
        return std::nullopt;
    }
    // Joining brackets an IPv6 address.
    g_autofree char* joined = g_uri_join(G_URI_FLAGS_NONE, scheme_.c_str(), nullptr, host_->c_str(),
                                         *port_, "", nullptr, nullptr);
    return textOf(joined);
}

std::optional<Url> Url::parseNormalised(const std::string& text) {
    UriPtr uri(g_uri_parse(text.c_str(), uriFlags, nullptr));
    if (!uri) {
        return std::nullopt;
    }
    std::string scheme = asciiLower(g_uri_get_scheme(uri.get()));
    // The host in the form the engine loads it in, so that the address stored and compared is
    // the one the engine reports back; a host the engine refuses makes no address.
    std::optional<std::string> host;
    if (const char* parsed = g_uri_get_host(uri.get())) {
        host = engineHost(parsed, isSpecialScheme(scheme));
        if (!host) {
            return std::nullopt;
        }
    }
    UriPtr normalised(g_uri_build(uriFlags, scheme.c_str(), g_uri_get_userinfo(uri.get()),
                                  host ? host->c_str() : nullptr, g_uri_get_port(uri.get()),
                                  g_uri_get_path(uri.get()), g_uri_get_query(uri.get()),
                                  g_uri_get_fragment(uri.get())));
    auto normalisedText = printed(normalised.get());
    return normalisedText ? parse(*normalisedText) : std::nullopt;
}

}  // namespace hearthmill
