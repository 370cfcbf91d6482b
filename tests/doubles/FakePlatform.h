#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "doubles/EventLog.h"
#include "doubles/FakeApplication.h"
#include "doubles/FakeArtisanProgram.h"
#include "doubles/FakeCookieStore.h"
#include "doubles/FakeFileSystem.h"
#include "doubles/FakeFolderContents.h"
#include "doubles/FakeFolderWatching.h"
#include "doubles/FakeHttpSession.h"
#include "doubles/FakeMainQueue.h"
#include "doubles/FakeNetworkMonitor.h"
#include "doubles/FakeNotificationCenter.h"
#include "doubles/FakePrintSystem.h"
#include "doubles/FakeProcessLauncher.h"
#include "doubles/FakeSystem.h"
#include "doubles/FakeUserDefaults.h"
#include "platform/Platform.h"

namespace hearthmill::test {

// Every double, sharing one event log and one virtual clock, and the platform made of them.
class FakePlatform {
  public:
    FakePlatform();
    ~FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    // The application state over these doubles; it must be owned by a shared pointer.
    std::shared_ptr<AppDelegate> makeDelegate();
    // A project folder that holds the server code, named by the environment.
    void provideProjectCode(const std::string& folder);
    // These doubles with a real main loop, HTTP session and folder listing in their place, for
    // logic run over loopback HTTP and real files.
    platform::Platform withRealLoop(platform::MainQueue& mainQueue, platform::HttpSession& http,
                                    platform::FolderContents& contents);

    EventLog log;
    FakeMainQueue queue;
    FakeApplication application{log, queue};
    FakeSystem system{log};
    FakeProcessLauncher processes{log, queue};
    FakeHttpSession http{log, queue};
    FakeFileSystem files{log};
    FakeUserDefaults defaults{log, queue};
    FakeFolderWatching folderWatching{log};
    FakeFolderContents folderContents{log, queue};
    FakeArtisanProgram artisan{log};
    // The web view's cookies, once a test gives them to the view.
    FakeCookieStore cookies{queue};
    FakePrintSystem printSystem{log, queue};
    FakeNotificationCenter notifications{log};
    FakeNetworkMonitor network{log};
    platform::Platform platform{application, queue,         system,         processes,      http,
                                files,       defaults,      folderWatching, folderContents, artisan,
                                printSystem, notifications, network};
};

// The process-wide language and names, settled as main settles them.
void settleTexts(const std::vector<std::string>& preferredLanguages,
                 const std::string& infoJson = "{}");
// The running application's bundle.
void useMainBundle(const std::string& infoJson, std::optional<std::string> resourcePath = {});
// English, the default names and an empty bundle, as before any test.
void restoreProcessDefaults();

}  // namespace hearthmill::test
