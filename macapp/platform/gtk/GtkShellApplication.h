#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/gtk/DialogRegistry.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/TrimmedFontConfig.h"

namespace hearthmill::gtk {

// Where the web view keeps its site data and cache.
struct WebsiteDataFolders {
    std::string data;
    std::string cache;
};

struct ApplicationIdentity {
    std::string id;
    std::string displayName;
    std::string version;
    // The bundle's resource folder, which holds the icon named after the id; may be empty.
    std::string resourceFolder;
};

// The application object: a GtkApplication (single instance per session bus), its actions and
// menu bar, modal alerts, and the orderly termination.
class GtkShellApplication : public platform::Application {
  public:
    // The font configuration, if any, is given to the web views' processes.
    GtkShellApplication(ApplicationIdentity identity, WebsiteDataFolders folders,
                        TrimmedFontConfig* fontConfig = nullptr);
    ~GtkShellApplication() override;
    GtkShellApplication(const GtkShellApplication&) = delete;
    GtkShellApplication& operator=(const GtkShellApplication&) = delete;
    GtkShellApplication(GtkShellApplication&&) = delete;
    GtkShellApplication& operator=(GtkShellApplication&&) = delete;

    // Whether GApplication accepts the text as its id (the D-Bus rules for a bus name).
    static bool isValidId(const std::string& id);

    void setDelegate(platform::ApplicationDelegate* delegate) { delegate_ = delegate; }
    // Runs the event loop; returns when the application has ended.
    int run(int argc, char** argv);

    void setMainMenu(const std::vector<platform::MenuOptions>& menus,
                     platform::InstalledMenuBar& installed) override;
    std::unique_ptr<platform::WebView> createWebView(
        const platform::WebViewConfiguration& configuration) override;
    std::unique_ptr<platform::Window> createWindow(const platform::WindowOptions& spec,
                                                   platform::WebView& content,
                                                   platform::WindowDelegate& delegate) override;
    void beginAlert(const platform::AlertOptions& alert,
                    std::function<void(platform::AlertResult)> done) override;
    void activate() override;
    void terminate() override;
    void hold() override;
    void release() override;

  private:
    static void onActivate(GApplication* application, GtkShellApplication* self);
    static void onShutdown(GApplication* application, GtkShellApplication* self);
    static void onFontsChanged(GtkSettings* settings, GParamSpec* property,
                               GtkShellApplication* self);
    void performStandardAction(platform::StandardAction action);
    void performEditingCommand(platform::StandardAction action);
    void toggleFullScreen();

    ApplicationIdentity identity_;
    WebsiteDataFolders folders_;
    TrimmedFontConfig* fontConfig_;
    GObjectPtr<GtkApplication> application_;
    platform::ApplicationDelegate* delegate_ = nullptr;
    GObjectPtr<GMenuModel> menuBar_;
    // The menu's actions, taken out of the GtkApplication when this object ends.
    std::vector<std::string> actionNames_;
    GtkWindow* mainWindow_ = nullptr;
    WebKitWebView* webView_ = nullptr;
    DialogRegistry dialogs_;
    bool launched_ = false;
    bool terminating_ = false;
    bool terminated_ = false;
    // The holds of hold(), apart from GApplication's own count (windows hold it too).
    int holds_ = 0;
};

}  // namespace hearthmill::gtk
