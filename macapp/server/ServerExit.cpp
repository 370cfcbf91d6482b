// The end of the server child: reported when nobody asked for it, awaited when asked for.
#include <glib.h>

#include "app/AppDelegate.h"
#include "app/Texts.h"
#include "server/MissingModule.h"
#include "server/ShellWord.h"

namespace hearthmill {

namespace {
constexpr double stopWait = 3.0;

// What the user can do about the end the log's tail tells of, or nothing.
std::string exitHint(const std::string& tail, const std::string& codeFolder) {
    auto module = missingPythonModule(tail);
    if (!module) {
        return {};
    }
    std::string command = "python3 -m venv " + shellWord(codeFolder + "/.venv") + " && " +
                          shellWord(codeFolder + "/.venv/bin/pip") + " install " + *module;
    return tr("The web application needs the Python package “" + *module +
                  "”. Install it into the code folder's environment:\n  " + command +
                  "\nthen open " + appNameEN + " again.",
              "网页应用需要 Python 包“" + *module + "”。请把它安装到代码文件夹的环境里：\n  " +
                  command + "\n装好后再打开" + appNameZH + "。");
}

// Said instead of an empty log, so the alert always tells something.
std::string exitDescription(const platform::ChildExit& exit) {
    std::string number = std::to_string(exit.code);
    if (exit.signaled) {
        std::string name = g_strsignal(exit.code);
        return tr("The server was ended by signal " + number + " (" + name + ").",
                  "服务被信号 " + number + "（" + name + "）终止。");
    }
    return tr("The server exited with status " + number + ".", "服务以状态 " + number + " 退出。");
}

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
    std::string tail = logTail();
    if (tail.empty()) {
        tail = exitDescription(exit);
    }
    std::string hint = exitHint(tail, serverFolder);
    fail(tr("The " + appNameEN + " server stopped.", appNameZH + "服务停止了。"),
         hint.empty() ? tail : hint + "\n\n" + tail);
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
