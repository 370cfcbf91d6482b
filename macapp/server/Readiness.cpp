// Probing the new server until it answers, then showing its first page.
#include "app/AppDelegate.h"
#include "app/Texts.h"
#include "server/ProbeGrid.h"

namespace hearthmill {

namespace {
constexpr double probeTimeout = 1.0;
}  // namespace

void AppDelegate::waitUntilReady(std::uint64_t launchNumber, int attempt) {
    // A chain of an earlier launch (stopped by a switch, then a new start) must not probe the
    // new server with its own count.
    // Nor may a server being stopped be shown, or reported as too slow.
    if (!launches.isCurrent(launchNumber) || !server || !server->isRunning() || serverStop) {
        return;
    }
    std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    platform.http.send(
        {.method = "HEAD", .url = base, .timeoutSeconds = probeTimeout},
        [weakSelf = weak_from_this(), base, launchNumber,
         attempt](std::optional<platform::HttpResponse> response) {
            auto self = weakSelf.lock();
            // A server stopped meanwhile (a switch to a remote one) has nothing left to show.
            if (!self || !self->server || !self->launches.isCurrent(launchNumber) ||
                self->serverStop) {
                return;
            }
            if (response && response->status == 200) {
                self->webView->load(base);
            } else if (auto pause = pauseAfterProbe(attempt)) {
                // The retry holds the state strongly, as the chain must go on.
                self->platform.mainQueue.asyncAfter(*pause, [self, launchNumber, attempt] {
                    self->waitUntilReady(launchNumber, attempt + 1);
                });
            } else {
                self->fail(tr(appNameEN + " did not start in time.", appNameZH + "没能及时启动。"),
                           self->logTail());
            }
        });
}

}  // namespace hearthmill
