// The folder watcher and the one pending upload run.
#include "app/AppDelegate.h"

namespace hearthmill {

void AppDelegate::startWatching() {
    // Watching Artisan's autosave folder arrives with the Artisan exchange; until then there is
    // nothing to watch, so any earlier watch only ends.
    stopWatching();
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
}

void AppDelegate::scheduleUpload(double afterSeconds) {
    if (uploadWork) {
        uploadWork->cancel();
    }
    uploadWork = platform.mainQueue.asyncAfter(afterSeconds, [weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock()) {
            self->uploadWork.reset();
            self->uploadNewRecordings();
        }
    });
}

void AppDelegate::uploadNewRecordings() {
    // Selecting and posting recordings arrives with the Artisan exchange.
}

}  // namespace hearthmill
