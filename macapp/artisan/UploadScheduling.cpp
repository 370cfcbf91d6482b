// The one pending upload run, what a run sends, and what follows the end of a chain.
#include "app/AppDelegate.h"
#include "artisan/RecordingSelection.h"
#include "artisan/ServerCookies.h"
#include "artisan/UploadChain.h"
#include "artisan/UploadRequest.h"
#include "artisan/UploadRetry.h"

namespace hearthmill {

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
    auto server = serverURL();
    if (!server) {
        return;
    }
    std::string markKey = uploadMarkKey(*server);
    // A second chain would send the running one's recordings again: the run waits for it.
    auto running = uploadChainsRunning.find(markKey);
    if (running != uploadChainsRunning.end()) {
        running->second = true;
        return;
    }
    // This run is the retry, whatever asked for it.
    cancelUploadRetry();
    auto folder = artisanAutosaveFolder();
    if (!folder) {
        return;
    }
    double mark = platform.defaults.number(markKey).value_or(0);
    double now = platform.folderContents.currentTime();
    auto entries = platform.folderContents.list(*folder);
    auto selection = selectRecordings(
        *folder, entries.value_or(std::vector<platform::FolderEntry>{}), mark, now);
    if (selection.laterRunNeeded) {
        scheduleUpload(minimumRecordingAge);
    }
    if (selection.recordings.empty()) {
        uploadStopsInARow = 0;
        // The folder was read: what waited is gone or was sent by now.
        if (entries) {
            recordingsNoLongerWait(markKey);
        }
        return;
    }
    // The chain runs from here: the cookies are asked for first.
    uploadChainsRunning[markKey] = false;
    UploadChain chain{.recordings = std::make_shared<const std::vector<Recording>>(
                          std::move(selection.recordings)),
                      .server = *server,
                      .markKey = markKey};
    platform::CookieStore* cookies = webView ? webView->cookieStore() : nullptr;
    if (!cookies) {
        upload(std::move(chain));
        return;
    }
    // The cookies of the upload address, path and Secure flag included: every upload of the
    // chain goes there, only the query (which cookies do not look at) differs.
    cookies->getCookies(uploadAddress(*server, "").value_or(""),
                        [weakSelf = weak_from_this(), host = server->host().value_or(""),
                         chain](std::vector<platform::Cookie> all) mutable {
                            auto self = weakSelf.lock();
                            if (!self) {
                                return;
                            }
                            if (!self->webView || !self->webView->cookieStore()) {
                                self->uploadChainsRunning.erase(chain.markKey);
                                return;
                            }
                            chain.headers = self->webView->cookieStore()->requestHeaderFields(
                                cookiesOfHost(all, host));
                            self->upload(std::move(chain));
                        });
}

void AppDelegate::uploadChainEnded(const UploadChain& chain,
                                   const std::optional<UploadStop>& stop) {
    if (stop) {
        uploadStops[chain.markKey] = *stop;
        waitingRecordingsOf(chain.markKey)
            .chainStopped(platform.mainQueue.now(), chain.recordings->size() - chain.next);
    } else {
        uploadStops.erase(chain.markKey);
        recordingsNoLongerWait(chain.markKey);
    }
    auto running = uploadChainsRunning.find(chain.markKey);
    bool runAsked = running != uploadChainsRunning.end() && running->second;
    if (running != uploadChainsRunning.end()) {
        uploadChainsRunning.erase(running);
    }
    auto server = serverURL();
    if (!server || uploadMarkKey(*server) != chain.markKey) {
        return;
    }
    if (stop) {
        cancelUploadRetry();
        uploadRetry = platform.mainQueue.asyncAfter(uploadRetryDelay(uploadStopsInARow++),
                                                    [weakSelf = weak_from_this()] {
                                                        if (auto self = weakSelf.lock()) {
                                                            self->uploadRetry.reset();
                                                            self->uploadNewRecordings();
                                                        }
                                                    });
        scheduleWaitingNotice();
    } else {
        uploadStopsInARow = 0;
    }
    if (runAsked) {
        uploadNewRecordings();
    }
}

void AppDelegate::sendRecordingsNow() {
    if (!serverURL()) {
        return;
    }
    // At once, instead of the run that waits.
    if (uploadWork) {
        uploadWork->cancel();
        uploadWork.reset();
    }
    uploadNewRecordings();
}

void AppDelegate::cancelUploadRetry() {
    if (uploadRetry) {
        uploadRetry->cancel();
        uploadRetry.reset();
    }
}

}  // namespace hearthmill
