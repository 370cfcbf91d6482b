/*
 * Passes plain text through and quotes the rest.
 */
#include "server/ShellWord.h"

#include <algorithm>

namespace hearthmill {

namespace {

bool isPlain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("@%+=:,./-_").find(c) != std::string_view::npos;
}

}  // namespace

std::string shellWord(std::string_view text) {
    // Empty text must be quoted too: unquoted, it would be no word at all.
    if (!text.empty() && std::all_of(text.begin(), text.end(), isPlain)) {
        return std::string(text);
    }
    std::string word = "'";
    for (char c : text) {
        if (c == '\'') {
            // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
            word += "'\\''";
        } else {
            word += c;
        }
    }
    return word + "'";
}

}  // namespace hearthmill
