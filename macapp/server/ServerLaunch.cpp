// Starting the local web application as a child on a free loopback port.
#include "app/AppDelegate.h"
#include "app/BundleInfo.h"
#include "app/Texts.h"

namespace hearthmill {

namespace {

constexpr const char* systemPython = "/usr/bin/python3";

std::string parentFolder(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

void AppDelegate::startServer() {
    // A start whose check is still under way launches for every request that came meanwhile.
    if (server || interpreterCheckPending) {
        return;
    }
    interpreterCheckPending = true;
    developerToolsPresent([weakSelf = weak_from_this()](bool present) {
        auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        self->interpreterCheckPending = false;
        // Meanwhile the user may have chosen a remote server, or the shell began to end.
        if (self->server || self->quitting || self->failing || self->serverURL()) {
            return;
        }
        if (!present) {
            self->platform.system.requestPackageInstall("python3");
            self->fail(
                tr(appNameEN + " needs Python 3.", appNameZH + "需要 Python 3。"),
                tr("Your system may offer to install it; choose Install, then open " + appNameEN +
                       " again. If no dialog appeared, run in a terminal:\n  sudo apt install "
                       "python3",
                   "系统可能会询问是否安装；点「安装」，装好后再打开" + appNameZH +
                       "。如果没有弹出对话框，在终端运行：\n  sudo apt install python3"));
            return;
        }
        self->launchServer();
    });
}

void AppDelegate::launchServer() {
    auto location = codeLocation();
    if (!location) {
        std::string folder = project().value_or("-");
        const auto& unreadable = mainBundle().unreadableFile();
        // Without its settings the app cannot know where it was built for: name the file.
        std::string detail =
            unreadable ? tr("The settings file " + *unreadable +
                                " could not be read.\n\nRun macapp/build again.",
                            "无法读取设置文件 " + *unreadable + "。\n\n请重新运行 macapp/build。")
                       : tr("This app was built for:\n" + folder +
                                "\n\nIf the folder moved, run macapp/build there again.",
                            "这个 app 是为下面这个位置构建的：\n" + folder +
                                "\n\n如果文件夹挪了位置，请在新位置重新运行 macapp/build。");
        fail(tr(appNameEN + "'s code was not found.", "找不到" + appNameZH + "的代码。"), detail);
        return;
    }
    port = platform.system.reserveLoopbackPort();
    // "--port 0" would let the server pick a port the probes never find.
    if (port == 0) {
        fail(tr(appNameEN + " found no free port for its server.",
                appNameZH + "找不到可供服务使用的空闲端口。"),
             tr("No TCP port on 127.0.0.1 could be reserved. Close programs you do not need, "
                "then open " +
                    appNameEN + " again.",
                "无法在 127.0.0.1 上预留 TCP 端口。请关闭不需要的程序，然后重新打开" + appNameZH +
                    "。"));
        return;
    }
    allowedOrigin = "http://127.0.0.1:" + std::to_string(port);

    // A web application with dependencies lives in its own virtual environment.
    std::string virtualEnvironmentPython = location->directory + "/.venv/bin/python3";
    platform::ChildProcessOptions child;
    child.executable = platform.files.isExecutableFile(virtualEnvironmentPython)
                           ? virtualEnvironmentPython
                           : systemPython;
    child.arguments = {"-m", "emberly.cli", "web", "--port", std::to_string(port)};
    child.workingDirectory = location->directory;
    child.environment = platform.system.environment();
    child.environment["PYTHONUNBUFFERED"] = "1";
    for (const auto& [name, value] : location->environment) {
        child.environment[name] = value;
    }

    platform.files.createDirectories(parentFolder(logPath));
    // Output written over an older run's lines that could not be emptied would mix with them.
    logIsCurrent = platform.files.createEmptyFile(logPath);
    if (logIsCurrent) {
        child.outputFile = logPath;
    }

    std::uint64_t launchNumber = launches.begin();
    auto launched = platform.processes.launch(
        child, [weakSelf = weak_from_this(), launchNumber](const platform::ChildExit& exit) {
            if (auto self = weakSelf.lock()) {
                self->serverDidExit(launchNumber, exit);
            }
        });
    if (auto* failure = std::get_if<platform::LaunchFailure>(&launched)) {
        fail(tr("Python could not be started.", "无法启动 Python。"), failure->description);
        return;
    }
    server = std::move(std::get<std::unique_ptr<platform::ChildProcess>>(launched));
    serverFolder = location->directory;
    waitUntilReady(launchNumber, 0);
}

}  // namespace hearthmill
