#include "selection/AddressEntry.h"

#include <glib.h>

namespace hearthmill {

namespace {

// White space and line breaks of any script (an ideographic space too) are trimmed.
std::string trimmed(const std::string& text) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        return text;
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && g_unichar_isspace(g_utf8_get_char(begin))) {
        begin = g_utf8_next_char(begin);
    }
    while (end > begin) {
        const char* last = g_utf8_find_prev_char(begin, end);
        if (!last || !g_unichar_isspace(g_utf8_get_char(last))) {
            break;
        }
        end = last;
    }
    return std::string(begin, end);
}

}  // namespace

bool isServerAddressForm(const Url& url) {
    if ((url.scheme() != "http" && url.scheme() != "https") || !url.host()) {
        return false;
    }
    const std::string& host = *url.host();
    if (g_hostname_is_ip_address(host.c_str())) {
        return true;
    }
    // Letters, digits, "-", "_" and "." of a host name (the parser gives names of other scripts
    // in their ASCII form).
    for (char c : host) {
        if (!g_ascii_isalnum(c) && c != '-' && c != '.' && c != '_') {
            return false;
        }
    }
    return host.find("..") == std::string::npos && host.front() != '.';
}

std::optional<Url> addressFromEntry(const std::string& entry, bool& empty) {
    std::string text = trimmed(entry);
    empty = text.empty();
    if (empty) {
        return std::nullopt;
    }
    if (text.find("://") == std::string::npos) {
        text = "http://" + text;
    }
    auto url = Url::parseNormalised(text);
    if (!url || !isServerAddressForm(*url)) {
        return std::nullopt;
    }
    return url;
}

}  // namespace hearthmill
