/*
 * Finds the last marker in a log and returns the quoted name after it, provided that name passes a
 * strict character check.
 */
#include "server/MissingModule.h"

namespace hearthmill {

namespace {

constexpr std::string_view marker = "ModuleNotFoundError: No module named '";

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// atStart holds at the beginning and after each dot, so "a.b2" passes while "", ".a", "a..b", "a."
// and "2a" fail.
bool isDottedName(std::string_view name) {
    bool atStart = true;
    for (char c : name) {
        if (c == '.') {
            if (atStart) {
                return false;
            }
            atStart = true;
        } else if (isAsciiLetter(c) || c == '_' || (!atStart && isAsciiDigit(c))) {
            atStart = false;
        } else {
            return false;
        }
    }
    return !atStart;
}

}  // namespace

std::optional<std::string> missingPythonModule(std::string_view log) {
    // Only the last marker counts: if its name is unclosed or refused, earlier ones are not tried.
    auto at = log.rfind(marker);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = log.substr(at + marker.size());
    auto close = rest.find('\'');
    if (close == std::string_view::npos || !isDottedName(rest.substr(0, close))) {
        return std::nullopt;
    }
    return std::string(rest.substr(0, close));
}

}  // namespace hearthmill
