#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/Url.h"
#include "platform/FolderWatcher.h"
#include "platform/Platform.h"

namespace hearthmill {

class PrintLoader;
struct UploadChain;
struct UserFolders;

// The page that asked for the current print, told the outcome afterwards.
struct PrintRequester {
    platform::WebView* webView = nullptr;
    std::string frameId;
};

// Where the server code lies and what it needs in its environment.
struct CodeLocation {
    std::string directory;
    platform::Environment environment;
};

// The one object that holds the shell's state and answers the platform's callbacks. Each
// group of operations is defined in the folder of its subsystem.
class AppDelegate : public std::enable_shared_from_this<AppDelegate>,
                    public platform::ApplicationDelegate,
                    public platform::NavigationDelegate,
                    public platform::UIDelegate,
                    public platform::WindowDelegate,
                    public platform::DownloadDelegate {
  public:
    explicit AppDelegate(platform::Platform& platform);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The support folder's name, from the bundle or "Emberly"; computed once.
    static const std::string& folderName();

    // --- Application shell (app/) ---
    void applicationDidFinishLaunching() override;
    void applicationDidBecomeActive() override;
    bool applicationShouldTerminateAfterLastWindowClosed() override;
    void applicationWillTerminate() override;
    void buildMenu();
    void setUpWebView();
    void setUpWindow();
    void installSignalHandlers();
    void windowFrameDidSettle(const platform::Rect& frame) override;
    void reload();
    void goBack();
    void goForward();
    void zoomReset();
    void zoomIn();
    void zoomOut();

    // --- Server process (server/) ---
    std::optional<std::string> project() const;
    std::optional<CodeLocation> codeLocation();
    bool developerToolsPresent();
    void startServer();
    void waitUntilReady(int attempt);
    void serverDidExit(std::uint64_t launchNumber);
    void stopServer();
    void fail(const std::string& title, const std::string& detail);
    std::string logTail() const;

    // --- Server selection (selection/) ---
    std::optional<Url> serverURL() const;
    // Whether an address belongs to the server shown (the one rule every gate applies).
    bool isServerAddress(const Url& url) const;
    void setServerURL(const std::optional<Url>& url);
    void show(const Url& url);
    void updateModeMenu();
    void connectToServer();
    void useThisMac();

    // --- Web view host (web/) ---
    platform::NavigationPolicy decidePolicyForNavigationAction(
        platform::WebView& webView, const platform::NavigationAction& action) override;
    void createWebView(platform::WebView& webView,
                       const platform::NavigationAction& action) override;
    void didFinishNavigation(platform::WebView& webView) override;
    void didFailNavigation(platform::WebView& webView, const platform::LoadError& error) override;
    void runJavaScriptAlertPanel(platform::WebView& webView, const std::string& message,
                                 std::function<void()> completion) override;
    void runJavaScriptConfirmPanel(platform::WebView& webView, const std::string& message,
                                   std::function<void(bool)> completion) override;
    void runOpenPanel(
        platform::WebView& webView, bool allowsMultipleSelection,
        std::function<void(std::optional<std::vector<std::string>>)> completion) override;
    platform::PermissionDecision requestMediaCapturePermission(
        platform::WebView& webView, const std::string& originHost,
        platform::MediaCaptureType type) override;

    // --- Page bridge (bridge/) ---
    void clearBadgeAndNotifications();

    // --- Artisan exchange (artisan/) ---
    void startWatching();
    void stopWatching();
    void scheduleUpload(double afterSeconds);
    void uploadNewRecordings();
    // The logger's autosave folder from its preferences, else the Documents folder.
    std::optional<std::string> artisanAutosaveFolder() const;
    // One step of an upload chain; returns at once, the chain goes on with each answer.
    void upload(UploadChain chain);
    void reloadIfOverview();
    platform::ResponsePolicy decidePolicyForNavigationResponse(
        platform::WebView& webView, const std::optional<std::string>& mimeType) override;
    std::string decideDestination(platform::WebView& webView,
                                  const std::string& suggestedName) override;
    void downloadDidFinish(platform::WebView& webView,
                           const std::optional<std::string>& path) override;
    void downloadDidFail(platform::WebView& webView,
                         const platform::DownloadFailure& failure) override;
    void openInArtisan(const std::string& path);

    // The platform services; not part of the shell's state.
    platform::Platform& platform;

    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::WebView> webView;
    std::unique_ptr<platform::ChildProcess> server;
    std::uint16_t port = 0;
    bool quitting = false;
    bool switching = false;
    std::string allowedHost = "127.0.0.1";
    bool downloading = false;
    std::unique_ptr<platform::FolderWatcher> watcher;
    std::shared_ptr<platform::WorkItem> uploadWork;
    std::shared_ptr<platform::MenuItem> serverItem;
    std::shared_ptr<platform::MenuItem> localItem;
    std::vector<std::unique_ptr<platform::SignalSource>> signals;
    const std::string logURL;
    const std::string supportURL;
    std::unique_ptr<PrintLoader> printing;
    std::optional<PrintRequester> printedFrom;

  private:
    AppDelegate(platform::Platform& platform, const UserFolders& folders);

    // Each launch gets a number, so the exit of a child that stopServer asked to end is never
    // reported, even when its notice comes after the wait.
    std::uint64_t launchCount = 0;
    std::uint64_t serverLaunch = 0;
    std::set<std::uint64_t> stoppedLaunches;
};

}  // namespace hearthmill
