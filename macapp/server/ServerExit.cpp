// The end of the server child: reported when nobody asked for it, awaited when asked for.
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

}  // namespace

void AppDelegate::serverDidExit(std::uint64_t launchNumber) {
    if (stoppedLaunches.erase(launchNumber) > 0 || quitting || switching) {
        return;
    }
    server.reset();
    std::string tail = logTail();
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
    server.reset();
    switching = false;
}

}  // namespace hearthmill
