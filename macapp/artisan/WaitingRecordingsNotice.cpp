/*
 * Builds the notification in English and Chinese: the title carries the count and the host, the
 * body the reason of the last stop.
 */
#include "artisan/WaitingRecordingsNotice.h"

#include "app/Texts.h"

namespace hearthmill {

std::string uploadStopReason(const UploadStop& stop) {
    switch (stop.reason) {
        case UploadStop::Reason::answered: {
            std::string status = std::to_string(stop.status);
            return tr("The server answered " + status + ".", "服务器返回了 " + status + "。");
        }
        case UploadStop::Reason::noAnswer:
            return tr("The server did not answer.", "服务器没有回应。");
        case UploadStop::Reason::timedOut:
            return tr("The server did not answer in time.", "服务器没有及时回应。");
        case UploadStop::Reason::signInAgain:
            return signInAgainNotice();
    }
    // Reached only with a value outside the enumeration; without a default case, compilers can
    // warn when a new reason is not handled above.
    return {};
}

platform::NotificationContent waitingRecordingsNotice(std::size_t count, const std::string& host,
                                                      const std::optional<UploadStop>& stop) {
    std::string number = std::to_string(count);
    // Only the English text needs a singular; the Chinese one reads the same for every count.
    std::string english = count == 1
                              ? "1 recording is waiting to be sent to " + host + "."
                              : number + " recordings are waiting to be sent to " + host + ".";
    return {.title = tr(english, "有 " + number + " 条记录等待发送到 " + host + "。"),
            .body = stop ? uploadStopReason(*stop) : std::string(),
            .defaultSound = true};
}

}  // namespace hearthmill
