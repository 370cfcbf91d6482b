#include "artisan/ProfileFile.h"

#include <glib.h>

namespace hearthmill {

namespace {

constexpr std::size_t longestName = profileNameLimit;
// An extension longer than this is part of the name.
constexpr std::size_t longestExtension = 16;

// Cuts valid UTF-8 text at a character boundary, to at most `bytes`.
std::string cutTo(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) {
        return text;
    }
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

// Invalid bytes become U+FFFD, so every later step works on whole characters.
std::string validUtf8(const std::string& text) {
    g_autofree char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    return valid;
}

}  // namespace

std::string profileFileName(const std::string& suggestedName) {
    std::size_t slash = suggestedName.rfind('/');
    std::string name =
        validUtf8(slash == std::string::npos ? suggestedName : suggestedName.substr(slash + 1));
    for (char& c : name) {
        // Control characters make names that terminals and file managers show wrongly.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '_';
        }
    }
    if (name.size() > longestName) {
        // Keep the extension, which tells the logger what the file is.
        std::size_t dot = name.rfind('.');
        std::string extension = dot != std::string::npos && name.size() - dot <= longestExtension
                                    ? name.substr(dot)
                                    : "";
        name =
            cutTo(name.substr(0, name.size() - extension.size()), longestName - extension.size()) +
            extension;
    }
    // Checked on the name as it is saved: shortening can leave "." alone.
    if (name.empty() || name == "." || name == "..") {
        return "profile.alog";
    }
    return name;
}

std::optional<std::string> templateLocation(const std::string& absolutePath) {
    g_autofree char* location = g_filename_to_uri(absolutePath.c_str(), nullptr, nullptr);
    if (!location) {
        return std::nullopt;
    }
    return std::string(location) + "?template";
}

}  // namespace hearthmill
