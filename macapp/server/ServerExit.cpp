// The end of the server child: reported when nobody asked for it, awaited when asked for.
#include "app/AppDelegate.h"
#include "app/Texts.h"
#include "server/ExitReport.h"

namespace hearthmill {

namespace {
constexpr double stopWait = 3.0;
}  // namespace

void AppDelegate::serverDidExit(std::uint64_t launchNumber, const platform::ChildExit& exit) {
    bool unasked = launches.exitIsUnasked(launchNumber);
    if (serverStop && serverStop->launch == launchNumber) {
        finishServerStop();
        return;
    }
    if (!unasked || quitting || switching) {
        return;
    }
    // Releasing the handle also ends what the child left in its group (a server it forked).
    server.reset();
    fail(tr("The " + appNameEN + " server stopped.", appNameZH + "服务停止了。"),
         exitReportDetail(logTail(), exit, serverFolder));
}

void AppDelegate::stopServer(std::function<void()> then) {
    if (serverStop) {
        serverStop->then.push_back(std::move(then));
        return;
    }
    if (!server || !server->isRunning()) {
        if (then) {
            then();
        }
        return;
    }
    switching = true;
    launches.stopCurrent();
    server->terminate();
    // The end arrives through the exit notice (serverDidExit); a child that ignores SIGTERM
    // meets the deadline instead.
    auto deadline = platform.mainQueue.asyncAfter(
        stopWait, [weakSelf = weak_from_this(), launch = launches.current()] {
            auto self = weakSelf.lock();
            if (!self || !self->serverStop || self->serverStop->launch != launch) {
                return;
            }
            // Releasing the handle afterwards ends what is left of its group too.
            if (self->server && self->server->isRunning()) {
                self->server->kill();
            }
            self->finishServerStop();
        });
    serverStop =
        ServerStop{.launch = launches.current(), .deadline = std::move(deadline), .then = {}};
    serverStop->then.push_back(std::move(then));
}

void AppDelegate::finishServerStop() {
    auto stop = std::move(*serverStop);
    serverStop.reset();
    stop.deadline->cancel();
    server.reset();
    switching = false;
    for (auto& work : stop.then) {
        if (work) {
            work();
        }
    }
}

}  // namespace hearthmill
