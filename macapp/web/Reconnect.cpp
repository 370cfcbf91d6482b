// Trying to reach a remote server again while its message page is shown.
#include "app/AppDelegate.h"
#include "web/ReconnectDelay.h"

namespace hearthmill {

namespace {
// Under the shortest pause, so that one try is out at a time.
constexpr double probeTimeout = 1.5;
}  // namespace

void AppDelegate::startReconnecting(const std::string& address, platform::WebView& messageShownIn) {
    stopReconnecting();
    reconnecting = Reconnecting{
        .address = address, .view = messageShownIn.weakReference(), .series = ++reconnectSeries};
    platform.network.observeAvailability([weakSelf = weak_from_this()](bool available) {
        if (auto self = weakSelf.lock()) {
            self->networkAvailabilityChanged(available);
        }
    });
    scheduleReconnectTry();
}

void AppDelegate::scheduleReconnectTry() {
    reconnecting->nextTry =
        platform.mainQueue.asyncAfter(reconnectDelay(reconnecting->pauses++),
                                      [weakSelf = weak_from_this(), series = reconnecting->series] {
                                          if (auto self = weakSelf.lock()) {
                                              self->tryReconnecting(series);
                                          }
                                      });
}

void AppDelegate::stopReconnecting() {
    if (!reconnecting) {
        return;
    }
    if (reconnecting->nextTry) {
        reconnecting->nextTry->cancel();
    }
    // A probe still out ends by itself, and its answer finds no series to act on.
    reconnecting.reset();
    platform.network.observeAvailability({});
}

void AppDelegate::tryReconnecting(std::uint64_t series) {
    if (!reconnecting || reconnecting->series != series || quitting) {
        return;
    }
    reconnecting->nextTry.reset();
    // Without a network nothing is tried; its return tries at once.
    if (!platform.network.networkAvailable()) {
        return;
    }
    // The next try keeps to the schedule however long this one takes.
    scheduleReconnectTry();
    if (reconnecting->probing) {
        return;
    }
    reconnecting->probing = true;
    platform.http.send(
        {.method = "HEAD", .url = reconnecting->address, .timeoutSeconds = probeTimeout},
        [weakSelf = weak_from_this(), series](std::optional<platform::HttpResponse> response) {
            auto self = weakSelf.lock();
            if (!self || !self->reconnecting || self->reconnecting->series != series) {
                return;
            }
            self->reconnecting->probing = false;
            // Any answer at all: the server is back, whatever it makes of a HEAD request.
            if (!response || self->quitting) {
                return;
            }
            std::string address = self->reconnecting->address;
            auto view = self->reconnecting->view.lock();
            self->stopReconnecting();
            if (view) {
                view->load(address, 60);
            }
        });
}

void AppDelegate::networkAvailabilityChanged(bool available) {
    if (!available || !reconnecting) {
        return;
    }
    // The schedule starts again from the network's return, with a try at once.
    if (reconnecting->nextTry) {
        reconnecting->nextTry->cancel();
    }
    reconnecting->pauses = 0;
    tryReconnecting(reconnecting->series);
}

}  // namespace hearthmill
