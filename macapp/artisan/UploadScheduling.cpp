// The one pending upload run, and what a run sends.
#include "app/AppDelegate.h"
#include "artisan/RecordingSelection.h"
#include "artisan/ServerCookies.h"
#include "artisan/UploadChain.h"
#include "artisan/UploadRequest.h"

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
    auto folder = artisanAutosaveFolder();
    if (!folder) {
        return;
    }
    std::string markKey = "uploadedUntil-" + server->absoluteString();
    double mark = platform.defaults.number(markKey).value_or(0);
    double now = platform.folderContents.currentTime();
    auto entries = platform.folderContents.list(*folder);
    auto selection = selectRecordings(
        *folder, entries.value_or(std::vector<platform::FolderEntry>{}), mark, now);
    if (selection.laterRunNeeded) {
        scheduleUpload(minimumRecordingAge);
    }
    if (selection.recordings.empty()) {
        return;
    }
    auto recordings =
        std::make_shared<const std::vector<Recording>>(std::move(selection.recordings));
    platform::CookieStore* cookies = webView ? webView->cookieStore() : nullptr;
    auto startChain = [weakSelf = weak_from_this(), recordings, server = *server,
                       markKey](const platform::HeaderFields& headers) {
        if (auto self = weakSelf.lock()) {
            self->upload({.recordings = recordings,
                          .server = server,
                          .headers = headers,
                          .markKey = markKey});
        }
    };
    if (!cookies) {
        startChain({});
        return;
    }
    // The cookies of the upload address, path and Secure flag included: every upload of the
    // chain goes there, only the query (which cookies do not look at) differs.
    cookies->getCookies(
        uploadAddress(*server, "").value_or(""),
        [weakSelf = weak_from_this(), host = server->host().value_or(""),
         startChain](std::vector<platform::Cookie> all) {
            auto self = weakSelf.lock();
            if (!self || !self->webView || !self->webView->cookieStore()) {
                return;
            }
            startChain(self->webView->cookieStore()->requestHeaderFields(cookiesOfHost(all, host)));
        });
}

}  // namespace hearthmill
