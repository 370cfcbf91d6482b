#include "server/LogTail.h"

#include <glib.h>

#include <deque>

namespace hearthmill {

namespace {

constexpr std::size_t tailLines = 12;
// Beyond this a line only slows the alert down.
constexpr glong lineCharacters = 500;

// The text with invalid UTF-8 and NULs as replacement characters.
std::string validText(std::string_view bytes) {
    g_autofree gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
    return valid;
}

std::string clipped(std::string_view line) {
    if (g_utf8_strlen(line.data(), static_cast<gssize>(line.size())) <= lineCharacters) {
        return std::string(line);
    }
    const gchar* cut = g_utf8_offset_to_pointer(line.data(), lineCharacters);
    return std::string(line.data(), cut) + "…";
}

}  // namespace

std::string tailOfLog(std::string_view bytes) {
    if (bytes.size() > logTailBytes) {
        bytes.remove_prefix(bytes.size() - logTailBytes);
        // The first line is cut somewhere in the middle; without a line feed it is all there is.
        if (auto feed = bytes.find('\n'); feed != std::string_view::npos) {
            bytes.remove_prefix(feed + 1);
        } else {
            while (!bytes.empty() && (static_cast<unsigned char>(bytes.front()) & 0xC0) == 0x80) {
                bytes.remove_prefix(1);
            }
        }
    }
    std::string text = validText(bytes);
    std::deque<std::string_view> kept;
    std::string_view rest(text);
    while (!rest.empty()) {
        auto feed = rest.find('\n');
        std::string_view line = rest.substr(0, feed);
        rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
        if (line.empty()) {
            continue;
        }
        kept.push_back(line);
        if (kept.size() > tailLines) {
            kept.pop_front();
        }
    }
    std::string tail;
    for (auto line : kept) {
        if (!tail.empty()) {
            tail += '\n';
        }
        tail += clipped(line);
    }
    return tail;
}

}  // namespace hearthmill
