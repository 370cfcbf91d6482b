// The fatal alert and the end of the server log it shows.
#include <glib.h>

#include <deque>

#include "app/AppDelegate.h"
#include "app/Texts.h"

namespace hearthmill {

namespace {

constexpr std::size_t tailLines = 12;
// Only the end of a log can reach the tail; a huge log is never read whole.
constexpr std::size_t tailBytes = std::size_t{64} * 1024;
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

void AppDelegate::fail(const std::string& title, const std::string& detail) {
    // The first fatal failure is the one the user needs; the application ends after it.
    if (failing) {
        return;
    }
    failing = true;
    platform::AlertOptions alert{.style = platform::AlertStyle::warning,
                              .messageText = title,
                              .informativeText = detail,
                              .buttons = {tr("Quit", "退出")},
                              .selectableDetail = true,
                              .detailIsLog = true,
                              .holdsApplication = true};
    // The whole log, in the desktop's viewer, without leaving the alert; only a log this start
    // wrote, never an earlier run's.
    g_autofree gchar* address =
        logIsCurrent ? g_filename_to_uri(logPath.c_str(), nullptr, nullptr) : nullptr;
    if (address) {
        alert.sideButton = platform::AlertSideButton{
            tr("Open Log", "打开日志"), [weak = weak_from_this(), log = std::string(address)] {
                if (auto self = weak.lock()) {
                    self->platform.system.openURL(log);
                }
            }};
    }
    // Answered from the main loop: no loop of its own, so the bus and the signals are still
    // answered while it is up.
    platform.application.beginAlert(alert, [weak = weak_from_this()](platform::AlertResult) {
        if (auto self = weak.lock()) {
            self->platform.application.terminate();
        }
    });
}

std::string AppDelegate::logTail() const {
    // A log this start could not empty holds an earlier run's lines, which would mislead.
    if (!logIsCurrent) {
        return {};
    }
    // One byte more than kept tells whether anything before the kept end was left out.
    auto end = platform.files.readFileEnd(logPath, tailBytes + 1);
    if (!end) {
        return {};
    }
    std::string_view bytes(*end);
    if (bytes.size() > tailBytes) {
        bytes.remove_prefix(bytes.size() - tailBytes);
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
