// The fatal alert and the end of the server log it shows.
#include <glib.h>

#include <deque>

#include "app/AppDelegate.h"
#include "app/Texts.h"

namespace hearthmill {

namespace {
constexpr std::size_t tailLines = 12;
}  // namespace

void AppDelegate::fail(const std::string& title, const std::string& detail) {
    platform.application.runModal({.style = platform::AlertStyle::warning,
                                   .messageText = title,
                                   .informativeText = detail,
                                   .buttons = {tr("Quit", "退出")},
                                   .selectableDetail = true});
    platform.application.terminate();
}

std::string AppDelegate::logTail() const {
    auto log = platform.files.readFile(logURL);
    if (!log || !g_utf8_validate(log->data(), static_cast<gssize>(log->size()), nullptr)) {
        return {};
    }
    std::deque<std::string_view> kept;
    std::string_view rest(*log);
    while (!rest.empty()) {
        auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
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
        tail += line;
    }
    return tail;
}

}  // namespace hearthmill
