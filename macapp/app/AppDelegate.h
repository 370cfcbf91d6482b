#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/FrameRestore.h"
#include "app/Url.h"
#include "artisan/UploadStop.h"
#include "artisan/WaitingRecordings.h"
#include "bridge/NotificationRate.h"
#include "platform/FolderWatcher.h"
#include "platform/Platform.h"
#include "platform/ScriptMessage.h"
#include "server/LaunchNumbers.h"
#include "web/CrashLoop.h"
#include "web/HandOverGate.h"
#include "web/PageDialogLimit.h"

namespace hearthmill {

class PrintLoader;
struct UploadChain;
struct UserFolders;

// The page that asked for the current print, told the outcome afterwards if its view is still
// there.
struct PrintRequester {
    std::weak_ptr<platform::WebView> webView;
    std::uint64_t frameId = 0;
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
                    public platform::DownloadDelegate,
                    public platform::ScriptMessageDelegate {
  public:
    explicit AppDelegate(platform::Platform& platform);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The support folder's name, from the bundle or "Emberly"; computed once.
    static const std::string& folderName();
    // Wired by main before the loop runs: SIGTERM and SIGINT end the shell as Quit does.
    void installSignalHandlers();

    // What the platform calls; the rest of the object is its own. Each is defined in the
    // folder of the subsystem that answers it.

    // The application (app/).
    void applicationDidFinishLaunching() override;
    void applicationDidBecomeActive() override;
    bool applicationShouldTerminateAfterLastWindowClosed() override;
    void applicationWillTerminate() override;

    // The window (app/).
    void windowFrameDidSettle(const platform::Rect& frame) override;
    void windowDecorationsDidChange() override;
    void windowMaximizedDidChange(bool maximized) override;

    // Navigation and the page's requests of the window (web/).
    platform::NavigationPolicy decidePolicyForNavigationAction(
        platform::WebView& webView, const platform::NavigationAction& action) override;
    platform::StandInView* createWebView(platform::WebView& webView,
                                         const platform::NavigationAction& action) override;
    void didFinishNavigation(platform::WebView& webView) override;
    void didFailNavigation(platform::WebView& webView, const platform::LoadError& error) override;
    void didCommitNavigation(platform::WebView& webView) override;
    void webProcessDidTerminate(platform::WebView& webView) override;
    void runJavaScriptAlertPanel(platform::WebView& webView, const std::string& message,
                                 std::function<void()> completion) override;
    void runJavaScriptConfirmPanel(platform::WebView& webView, const std::string& message,
                                   std::function<void(bool)> completion) override;
    void runOpenPanel(
        platform::WebView& webView, bool allowsMultipleSelection,
        std::function<void(std::optional<std::vector<std::string>>)> completion) override;
    platform::PermissionDecision requestMediaCapturePermission(
        platform::WebView& webView, const std::string& pageAddress,
        platform::MediaCaptureType type) override;

    // The page bridge's messages (bridge/).
    void didReceiveScriptMessage(const platform::ScriptMessage& message) override;

    // Responses and downloads (artisan/).
    platform::ResponsePolicy decidePolicyForNavigationResponse(
        platform::WebView& webView, const platform::NavigationResponse& response) override;
    void decideDestination(
        platform::WebView& webView, std::uint64_t response, const std::string& suggestedName,
        std::function<void(const std::optional<std::string>& path)> answer) override;
    bool downloadMayContinue(platform::WebView& webView, std::uint64_t response,
                             std::uint64_t received,
                             std::optional<std::uint64_t> declared) override;
    void downloadDidFinish(platform::WebView& webView, std::uint64_t response,
                           const std::optional<std::string>& path) override;
    void downloadDidFail(platform::WebView& webView, std::uint64_t response,
                         const platform::DownloadFailure& failure) override;

  private:
    // --- Application shell (app/) ---
    // The menu bar as the platform installs it, in the chosen language.
    std::vector<platform::MenuOptions> mainMenu();
    void buildMenu();
    void setUpWebView();
    void setUpWindow();
    // False after the fatal alert when a folder the web view needs cannot be used.
    bool userFoldersAreUsable();
    // An alert's button that opens the file or folder at path without closing the alert, and
    // notes notOpened with the path when the desktop cannot; none for a path with no address.
    std::optional<platform::AlertSideButton> openingButton(std::string title,
                                                           const std::string& path,
                                                           std::string notOpened);
    void reload();
    void goBack();
    void goForward();
    void zoomReset();
    void zoomIn();
    void zoomOut();

    // --- Server process (server/) ---
    std::optional<std::string> project() const;
    std::optional<CodeLocation> codeLocation();
    // Answers, from the loop, whether the system interpreter can run.
    void developerToolsPresent(std::function<void(bool)> answer);
    // Checks the interpreter, then launches; nothing waits meanwhile.
    void startServer();
    void launchServer();
    // A chain of probes belongs to one launch and ends once another launch is current.
    void waitUntilReady(std::uint64_t launchNumber, int attempt);
    void serverDidExit(std::uint64_t launchNumber, const platform::ChildExit& exit);
    // SIGTERM to the server's group, at most 3 s for its end, then SIGKILL to the group; then
    // runs once the child is gone (at once when none runs). A stop asked for while one is under
    // way waits for the same end.
    void stopServer(std::function<void()> then);
    void fail(const std::string& title, const std::string& detail);
    std::string logTail() const;

    // --- Server selection (selection/) ---
    std::optional<Url> serverURL() const;
    // Whether an address belongs to the server shown (the one rule every gate applies).
    bool isServerAddress(const Url& url) const;
    void setServerURL(const std::optional<Url>& url);
    // The servers connected to before, most recent first, as the address dialog offers them.
    std::vector<std::string> recentServers() const;
    void rememberRecentServer(const Url& url);
    void forgetRecentServer(const std::string& address);
    void show(const Url& url);
    void updateModeMenu();
    void connectToServer();
    // What the address dialog's answer leads to.
    void connectTo(const platform::AlertResult& answer);
    void useThisMac();

    // --- Web view host (web/) ---
    // Tries to reach the address again while the message page for it is shown, on the
    // schedule of reconnectDelay, and shows it once it answers; stopped by anything else shown,
    // a switch of mode and the end.
    void startReconnecting(const std::string& address, platform::WebView& messageShownIn);
    void stopReconnecting();
    void scheduleReconnectTry();
    void tryReconnecting(std::uint64_t series);
    void networkAvailabilityChanged(bool available);

    // Hands an address outside the server to the desktop when the user asked for it.
    void handOver(const Url& url, const platform::NavigationAction& action);
    // A stand-in for a new window a page of the server opened without an address; a newer
    // request replaces one still waiting for its address. Its first real navigation is decided
    // as a new window's, then it closes; without one it closes after standInSeconds.
    platform::StandInView* openStandIn(platform::WebView& asking,
                                       const platform::NavigationAction& action);
    platform::NavigationPolicy standInNavigation(std::uint64_t number,
                                                 const platform::NavigationAction& action);
    void closeStandIn();
    struct StandIn {
        std::uint64_t number = 0;
        std::unique_ptr<platform::StandInView> view;
        // The click or key press that opened it stands for the user's part in its address.
        std::optional<std::uint64_t> gesture;
        std::shared_ptr<platform::WorkItem> deadline;
    };
    std::optional<StandIn> standIn;
    std::uint64_t standInsOpened = 0;

    // Responses of the main window meant to be saved (web/AttachmentDownloads.cpp), by
    // response: the name offered and, once the user chose, the path.
    struct AttachmentSave {
        std::string name;
        std::string path;
    };
    std::map<std::uint64_t, AttachmentSave> attachmentSaves;
    std::uint64_t attachmentsSaved = 0;
    platform::ResponsePolicy attachmentPolicy(platform::WebView& webView,
                                              const platform::NavigationResponse& response);
    void askWhereToSave(std::uint64_t response, const std::string& suggestedName,
                        std::function<void(const std::optional<std::string>&)> answer);
    void attachmentSaved(std::uint64_t response, const std::optional<std::string>& path);
    void attachmentNotSaved(std::uint64_t response, const platform::DownloadFailure& failure);

    // Shows a page's alert or confirm box, or answers it as cancelled at once when the user
    // turned this page load's dialogs off or the shell is ending.
    void runPageDialog(platform::AlertOptions alert,
                       std::function<void(platform::AlertResult)> done);

    void handlePrintRequest(const platform::ScriptMessage& message);
    // C and D of a print request: a page of the server at the label size, else the whole page.
    void printPage(const nlohmann::json* body, const platform::ScriptFrame& frame,
                   std::optional<platform::PaperSize> size);
    // Loads a server page off screen in `printing`, laid out at the paper's size (900 x 1200
    // pixels without one), and prints it once loaded.
    void loadForPrinting(const Url& url, std::optional<platform::PaperSize> paper, bool onePage);
    void notify(const nlohmann::json& request);
    // The PNG images of labels from their texts, in order, leaving out those that give none
    // or exceed a label's pixel limit (labelImageFiles); read away from the main thread, done
    // gets them on the main queue (at once when no text gives a PNG file). The texts are read
    // before this returns.
    void labelImages(const std::vector<std::string_view>& texts,
                     std::function<void(platform::PrintSystem::DecodedImages)> done);
    void clearBadgeAndNotifications();

    // --- Label printing (print/) ---
    void runLabelPrint(const platform::ImageView& view, const platform::PrintSettings& settings);
    void runPrint(platform::WebView& view, const std::optional<platform::PaperSize>& paper,
                  bool onePage);
    void labelPrintDidRun(bool success);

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
    void openInArtisan(const std::string& path);
    // What the user learns of a hand-off once the logger did or did not start.
    void profileHandOffAnswered(const std::string& path, bool started);
    // Send Recordings Now: a run at once (it waits for a chain under way, as every run does).
    void sendRecordingsNow();
    // The download of that response ended, whichever way.
    void downloadDidEnd(std::uint64_t response);

    // The platform services; not part of the shell's state.
    platform::Platform& platform;

    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::WebView> webView;
    std::unique_ptr<platform::ChildProcess> server;
    std::uint16_t port = 0;
    bool quitting = false;
    bool switching = false;
    // The origin (Url::origin) whose pages stay in the window; empty while none is shown.
    std::string allowedOrigin;
    bool downloading = false;
    // The main-frame response whose download `downloading` stands for.
    std::uint64_t downloadingResponse = 0;
    std::unique_ptr<platform::FolderWatcher> watcher;
    std::shared_ptr<platform::WorkItem> uploadWork;
    std::shared_ptr<platform::MenuItem> serverItem;
    std::shared_ptr<platform::MenuItem> localItem;
    std::vector<std::unique_ptr<platform::SignalSource>> signals;
    const std::string logPath;
    const std::string supportFolder;
    std::unique_ptr<PrintLoader> printing;
    // A print request's label images are being decoded.
    bool preparingLabels = false;
    std::optional<PrintRequester> printedFrom;

    AppDelegate(platform::Platform& platform, const UserFolders& folders);

    // The page's notifications: how often it posted, the identifier of its last one (which a
    // notification beyond the rate replaces) and the latest one waiting for the rate.
    NotificationRate notificationRate;
    std::string lastNotification;
    std::optional<platform::NotificationContent> waitingNotification;
    std::shared_ptr<platform::WorkItem> notificationWork;
    // A notification of the page's or of the shell's own; a click on it runs `clicked`, or
    // presents the window when there is none.
    void postNotification(const std::string& identifier, platform::NotificationContent content,
                          std::function<void()> clicked = {});
    std::map<std::string, std::function<void()>> notificationClicks;
    void notificationClicked(const std::string& identifier);
    void postWaitingNotification();
    // What a return to the window takes back: the page's notifications and the shell's that
    // only told of something done; a notice of recordings still waiting stays.
    std::set<std::string> notificationsTakenBackOnReturn;

    bool addressDialogOpen = false;
    // The fatal alert is up: the application only waits to end.
    bool failing = false;
    // The start page is what the main view shows: no other page has replaced it yet.
    bool startPageShown = false;
    // The frame the window had last time, on its way back.
    FrameRestore frameRestore;

    LaunchNumbers launches;
    // The stop under way: the launch it ends, the end of its wait, and what comes after it.
    struct ServerStop {
        std::uint64_t launch = 0;
        std::shared_ptr<platform::WorkItem> deadline;
        std::vector<std::function<void()>> then;
    };
    std::optional<ServerStop> serverStop;
    void finishServerStop();
    // The interpreter check of a start is under way.
    bool interpreterCheckPending = false;
    // The working directory of the current server: the folder its hints name.
    std::string serverFolder;
    // Whether the log was emptied for the current start; if not, its lines are an older run's.
    bool logIsCurrent = false;
    // The gestures that handed an address to the desktop; each hands over one at most.
    HandOverGate handOverGate;
    // The dialogs of the page load shown.
    PageDialogLimit pageDialogLimit;
    // When the web process ended lately.
    CrashLoop webProcessEnds;

    // The tries to reach the server of the message page shown; each message page starts a
    // series of its own, and the answers of an earlier series are ignored.
    struct Reconnecting {
        std::string address;
        std::weak_ptr<platform::WebView> view;
        std::uint64_t series = 0;
        // The pauses made so far since the page was shown or the network came back.
        int pauses = 0;
        std::shared_ptr<platform::WorkItem> nextTry;
        bool probing = false;
    };
    std::optional<Reconnecting> reconnecting;
    std::uint64_t reconnectSeries = 0;

    // The upload chains under way, by mark key (one per server at most), each with whether a
    // run was asked for meanwhile; that run starts once the chain has ended.
    std::map<std::string, bool> uploadChainsRunning;
    // The shown server's next try after its chain stopped short, and how many stopped short
    // in a row.
    std::shared_ptr<platform::WorkItem> uploadRetry;
    int uploadStopsInARow = 0;
    // Why the last chain to each server stopped short (none once one ended with its list
    // sent): what a notice of waiting recordings names.
    std::map<std::string, UploadStop> uploadStops;
    void uploadChainEnded(const UploadChain& chain, const std::optional<UploadStop>& stop);
    void cancelUploadRetry();
    // Per server, by mark key, how long recordings have waited and when the user was told; the
    // shown server's next notice.
    std::map<std::string, WaitingRecordings> waitingRecordings;
    std::shared_ptr<platform::WorkItem> waitingNoticeWork;
    WaitingRecordings& waitingRecordingsOf(const std::string& markKey);
    void scheduleWaitingNotice();
    void postWaitingNotice();
    // Nothing waits for that server any more: its notice, if one is out, is taken back.
    void recordingsNoLongerWait(const std::string& markKey);
    std::shared_ptr<platform::MenuItem> sendRecordingsItem;
};

}  // namespace hearthmill
