// The fatal alert and the end of the server log it shows.
#include "app/AppDelegate.h"
#include "app/StartPage.h"
#include "app/Texts.h"
#include "server/LogTail.h"

namespace hearthmill {

void AppDelegate::fail(const std::string& title, const std::string& detail) {
    // The first fatal failure is the one the user needs; the application ends after it.
    if (failing) {
        return;
    }
    failing = true;
    // Nothing more is coming: the start page behind the alert stops saying otherwise.
    if (webView && startPageShown) {
        webView->loadHTMLString(stillStartPage());
    }
    platform::AlertOptions alert{.style = platform::AlertStyle::warning,
                                 .messageText = title,
                                 .informativeText = detail,
                                 .buttons = {tr("Quit", "退出")},
                                 .selectableDetail = true,
                                 .detailIsLog = true,
                                 .holdsApplication = true};
    // The whole log, in the desktop's viewer, without leaving the alert; only a log this start
    // wrote, never an earlier run's.
    if (logIsCurrent) {
        alert.sideButton = openingButton(
            tr("Open Log", "打开日志"), logPath,
            tr("The log could not be opened. It is in this file:", "无法打开日志。日志文件位于："));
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
    auto end = platform.files.readFileEnd(logPath, logTailBytes + 1);
    return end ? tailOfLog(*end) : std::string();
}

}  // namespace hearthmill
