// One step of an upload chain: post the next recording and move the mark by the answer.
#include "artisan/UploadChain.h"

#include <nlohmann/json.hpp>

#include "app/AppDelegate.h"
#include "artisan/OverviewPage.h"
#include "artisan/UploadRequest.h"

namespace hearthmill {

namespace {

bool reportsSaved(const std::string& body) {
    auto answer = nlohmann::json::parse(body, nullptr, false);
    if (!answer.is_object()) {
        return false;
    }
    auto saved = answer.find("saved");
    return saved != answer.end() && saved->is_boolean() && saved->get<bool>();
}

}  // namespace

void AppDelegate::upload(UploadChain chain) {
    const auto& recordings = *chain.recordings;
    if (chain.next >= recordings.size()) {
        if (chain.added > 0) {
            reloadIfOverview();
        }
        return;
    }
    const Recording& recording = recordings[chain.next];
    auto request = uploadRequest(chain.server, recording.path, chain.headers);
    if (!request) {
        return;
    }
    platform.http.send(*request, [weakSelf = weak_from_this(), chain = std::move(chain)](
                                     std::optional<platform::HttpResponse> response) mutable {
        auto self = weakSelf.lock();
        if (!self || !response) {
            return;
        }
        if (response->status != 200 && response->status != 400) {
            // This recording and the later ones wait for the next run.
            return;
        }
        const auto& recordings = *chain.recordings;
        double time = recordings[chain.next].modified;
        // Recordings of one time share one mark: it passes that time only once the last of
        // them was answered, so a chain cut inside the group offers the whole group again.
        bool groupGoesOn =
            chain.next + 1 < recordings.size() && recordings[chain.next + 1].modified == time;
        if (!groupGoesOn) {
            double stored = self->platform.defaults.number(chain.markKey).value_or(0);
            if (time > stored) {
                self->platform.defaults.setNumber(chain.markKey, time);
            }
        }
        chain.added += reportsSaved(response->body) ? 1 : 0;
        ++chain.next;
        self->upload(std::move(chain));
    });
}

void AppDelegate::reloadIfOverview() {
    if (webView && showsOverview(webView->url())) {
        webView->reload();
    }
}

}  // namespace hearthmill
