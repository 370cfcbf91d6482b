// The end of the server child: reported when nobody asked for it, awaited when asked for.
#include <glib.h>

#include "app/AppDelegate.h"
#include "app/Texts.h"

namespace hearthmill {

namespace {
constexpr double stopWait = 3.0;
constexpr double waitSlice = 0.05;

std::string exitHint(const std::string& tail) {
    if (tail.find("Xcode license") != std::string::npos) {
        return tr(
            "Python is blocked until Xcode's license is accepted (an Xcode update asks "
            "again). In Terminal run:\n  sudo xcodebuild -license accept\nenter your Mac "
            "password, then open " +
                appNameEN + " again. Or open Xcode once and click Agree.",
            "Xcode 更新后需要重新同意许可协议，同意之前 Python 无法运行。在终端运行：\n  "
            "sudo xcodebuild -license accept\n输入这台 Mac 的登录密码，然后重新打开" +
                appNameZH + "。也可以打开一次 Xcode，点「同意」。");
    }
    if (tail.find("xcode-select") != std::string::npos ||
        tail.find("No developer tools") != std::string::npos) {
        return tr(
            "Python needs Apple's command line tools. In Terminal run:\n  xcode-select "
            "--install\nthen open " +
                appNameEN + " again.",
            "Python 需要苹果的命令行工具。在终端运行：\n  xcode-select --install\n装好后再打开" +
                appNameZH + "。");
    }
    return {};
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
    if (stoppedLaunches.erase(launchNumber) > 0 || quitting || switching) {
        return;
    }
    // Releasing the handle also ends what the child left in its group (a server it forked).
    server.reset();
    std::string tail = logTail();
    if (tail.empty()) {
        tail = exitDescription(exit);
    }
    std::string hint = exitHint(tail);
    fail(tr("The " + appNameEN + " server stopped.", appNameZH + "服务停止了。"),
         hint.empty() ? tail : hint + "\n\n" + tail);
}

void AppDelegate::stopServer() {
    if (!server || !server->isRunning()) {
        return;
    }
    switching = true;
    stoppedLaunches.insert(serverLaunch);
    server->terminate();
    auto& queue = platform.mainQueue;
    double deadline = queue.now() + stopWait;
    while (server && server->isRunning() && queue.now() < deadline) {
        queue.runOnce(queue.now() + waitSlice);
    }
    // A child that outlived the wait, ignoring SIGTERM, ends now; releasing the handle ends
    // what is left of its group.
    if (server && server->isRunning()) {
        server->kill();
    }
    server.reset();
    switching = false;
}

}  // namespace hearthmill
