// The notice of recordings that have not reached the shown server for a while.
#include <algorithm>

#include "app/AppDelegate.h"
#include "artisan/UploadChain.h"
#include "artisan/WaitingRecordingsNotice.h"

namespace hearthmill {

namespace {
std::string noticeIdentifier(const std::string& markKey) {
    return "recordings-waiting " + markKey;
}
}  // namespace

WaitingRecordings& AppDelegate::waitingRecordingsOf(const std::string& markKey) {
    auto found = waitingRecordings.find(markKey);
    if (found == waitingRecordings.end()) {
        double patience =
            platform.artisan.recordingsNoticeDelay().value_or(WaitingRecordings::defaultPatience);
        found = waitingRecordings.emplace(markKey, WaitingRecordings(patience)).first;
    }
    return found->second;
}

void AppDelegate::scheduleWaitingNotice() {
    if (waitingNoticeWork) {
        waitingNoticeWork->cancel();
        waitingNoticeWork.reset();
    }
    // Only the shown server's recordings are tried again, so only they are reported.
    auto server = serverURL();
    if (!server) {
        return;
    }
    auto found = waitingRecordings.find(uploadMarkKey(*server));
    if (found == waitingRecordings.end()) {
        return;
    }
    auto due = found->second.noticeDue();
    if (!due) {
        return;
    }
    double delay = std::max(0.0, *due - platform.mainQueue.now());
    waitingNoticeWork = platform.mainQueue.asyncAfter(delay, [weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock()) {
            self->waitingNoticeWork.reset();
            self->postWaitingNotice();
        }
    });
}

void AppDelegate::postWaitingNotice() {
    auto server = serverURL();
    if (!server) {
        return;
    }
    std::string markKey = uploadMarkKey(*server);
    auto found = waitingRecordings.find(markKey);
    if (found == waitingRecordings.end()) {
        return;
    }
    double now = platform.mainQueue.now();
    auto due = found->second.noticeDue();
    if (!due || *due > now) {
        scheduleWaitingNotice();
        return;
    }
    auto stop = uploadStops.find(markKey);
    // Posted whether or not the window is active: the page cannot tell of this, and the
    // recordings wait all the same.
    postNotification(
        noticeIdentifier(markKey),
        waitingRecordingsNotice(
            found->second.count(), server->host().value_or(""),
            stop == uploadStops.end() ? std::nullopt : std::optional<UploadStop>(stop->second)));
    found->second.noticePosted(now);
    // Again in an hour if they still wait then.
    scheduleWaitingNotice();
}

void AppDelegate::recordingsNoLongerWait(const std::string& markKey) {
    auto found = waitingRecordings.find(markKey);
    if (found == waitingRecordings.end()) {
        return;
    }
    if (found->second.nothingWaits()) {
        platform.notifications.remove(noticeIdentifier(markKey));
    }
    auto server = serverURL();
    if (server && uploadMarkKey(*server) == markKey && waitingNoticeWork) {
        waitingNoticeWork->cancel();
        waitingNoticeWork.reset();
    }
}

}  // namespace hearthmill
