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

std::string uploadMarkKey(const Url& server) {
    return "uploadedUntil-" + server.absoluteString();
}

void AppDelegate::upload(UploadChain chain) {
    // A chain belongs to the server shown: once another is, it ends before its next request.
    auto shown = serverURL();
    if (!shown || uploadMarkKey(*shown) != chain.markKey) {
        uploadChainsRunning.erase(chain.markKey);
        return;
    }
    const auto& recordings = *chain.recordings;
    if (chain.next >= recordings.size()) {
        if (chain.added > 0) {
            reloadIfOverview();
        }
        uploadChainEnded(chain, std::nullopt);
        return;
    }
    const Recording& recording = recordings[chain.next];
    auto request = uploadRequest(chain.server, recording.path, chain.headers);
    if (!request) {
        // No address to post to; no later try can form one either.
        uploadChainEnded(chain, std::nullopt);
        return;
    }
    double sentAt = platform.mainQueue.now();
    platform.http.send(*request, [weakSelf = weak_from_this(), chain = std::move(chain),
                                  sentAt](std::optional<platform::HttpResponse> response) mutable {
        auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        if (auto stop = uploadStop(response, self->platform.mainQueue.now() - sentAt)) {
            // This recording and the later ones wait for the next run.
            self->uploadChainEnded(chain, stop);
            return;
        }
        const auto& recordings = *chain.recordings;
        double time = recordings[chain.next].modified;
        // Recordings of one time share one mark: it passes that time only once the last of
        // them was answered, so a chain cut inside the group offers the whole group again.
        bool groupGoesOn =
            chain.next + 1 < recordings.size() && recordings[chain.next + 1].modified == time;
        chain.added += reportsSaved(response->body) ? 1 : 0;
        ++chain.next;
        if (!groupGoesOn) {
            double stored = self->platform.defaults.number(chain.markKey).value_or(0);
            if (time > stored) {
                self->platform.defaults.setNumber(chain.markKey, time);
                // On disk before the next request starts, so a shell killed while it is under
                // way does not send this recording again. A mark the disk refused is kept in
                // memory, and the chain goes on as it would without the write.
                self->platform.defaults.flush(
                    [weakSelf = std::move(weakSelf), chain = std::move(chain)](bool) mutable {
                        if (auto self = weakSelf.lock()) {
                            self->upload(std::move(chain));
                        }
                    });
                return;
            }
        }
        self->upload(std::move(chain));
    });
}

void AppDelegate::reloadIfOverview() {
    if (webView && showsOverview(webView->url())) {
        webView->reload();
    }
}

}  // namespace hearthmill
