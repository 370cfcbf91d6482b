// The watch on the logger's autosave folder while a remote server is in use.
#include "app/AppDelegate.h"

namespace hearthmill {

void AppDelegate::startWatching() {
    stopWatching();
    if (!serverURL()) {
        return;
    }
    if (sendRecordingsItem) {
        sendRecordingsItem->setEnabled(true);
    }
    auto folder = artisanAutosaveFolder();
    if (!folder) {
        return;
    }
    watcher = platform.folderWatching.watch(*folder, [weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock()) {
            self->scheduleUpload(3);
        }
    });
    if (!watcher) {
        return;
    }
    // One run follows every start, whether or not the folder changes.
    scheduleUpload(1);
}

void AppDelegate::stopWatching() {
    if (watcher) {
        watcher->cancel();
        watcher.reset();
    }
    if (uploadWork) {
        uploadWork->cancel();
        uploadWork.reset();
    }
    // Retries last as long as the server they are for is shown; the next start begins afresh.
    cancelUploadRetry();
    uploadStopsInARow = 0;
    if (waitingNoticeWork) {
        waitingNoticeWork->cancel();
        waitingNoticeWork.reset();
    }
    if (sendRecordingsItem) {
        sendRecordingsItem->setEnabled(false);
    }
}

}  // namespace hearthmill
