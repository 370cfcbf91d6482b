// The application state's construction and the four lifecycle callbacks.
#include <csignal>

#include "app/AppDelegate.h"
#include "app/BundleInfo.h"
#include "app/SupportFolderName.h"
#include "app/UserFolders.h"
#include "print/PrintLoader.h"

namespace hearthmill {

namespace {

std::string logLocation(const UserFolders& folders) {
    return folders.state + "/Logs/" + AppDelegate::folderName() + ".log";
}

std::string supportLocation(const UserFolders& folders) {
    return folders.data + "/" + AppDelegate::folderName();
}

}  // namespace

const std::string& AppDelegate::folderName() {
    // A function-local static is initialised once, thread-safely, on first use.
    static const std::string name = supportFolderNameFrom(mainBundle());
    return name;
}

AppDelegate::AppDelegate(platform::Platform& services)
    : AppDelegate(services, UserFolders::fromEnvironment(services.system.environment())) {}

AppDelegate::AppDelegate(platform::Platform& services, const UserFolders& folders)
    : platform(services), logPath(logLocation(folders)), supportFolder(supportLocation(folders)) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    buildMenu();
    if (!userFoldersAreUsable()) {
        return;
    }
    setUpWebView();
    setUpWindow();
    installSignalHandlers();
    if (auto url = serverURL()) {
        show(*url);
    } else {
        startServer();
    }
    updateModeMenu();
    startWatching();
}

void AppDelegate::installSignalHandlers() {
    // The entry point installs them before anything slow; launching only makes sure of them.
    if (!signals.empty()) {
        return;
    }
    for (int signalNumber : {SIGTERM, SIGINT}) {
        signals.push_back(platform.system.makeSignalSource(
            signalNumber, [this] { platform.application.terminate(); }));
    }
}

void AppDelegate::applicationDidBecomeActive() {
    if (serverURL()) {
        scheduleUpload(1.0);
    }
    clearBadgeAndNotifications();
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed() {
    return true;
}

void AppDelegate::applicationWillTerminate() {
    // One wait for the server, however often the end is asked for.
    if (quitting) {
        return;
    }
    quitting = true;
    stopReconnecting();
    // The loop runs on until the server is gone; the application ends then.
    platform.application.hold();
    stopServer([&application = platform.application] { application.release(); });
}

}  // namespace hearthmill
