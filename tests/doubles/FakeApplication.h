#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "doubles/EventLog.h"
#include "doubles/FakeMainQueue.h"
#include "doubles/FakeMenuItem.h"
#include "doubles/FakeWebView.h"
#include "doubles/FakeWindow.h"
#include "platform/Application.h"

namespace hearthmill::test {

// The application object: records the menu bar, the web views and windows it makes, the modal
// alerts (answered from a script, cancelled by default) and the requests to end. Logs
// "menu.install", "application.createWebView", "application.createWindow", "alert <message>",
// "application.activate", "application.terminate", "application.hold" and
// "application.release".
class FakeApplication final : public platform::Application {
  public:
    FakeApplication(EventLog& log, FakeMainQueue& queue) : log_(log), queue_(queue) {}

    void setMainMenu(const std::vector<platform::MenuOptions>& menus,
                     platform::InstalledMenuBar& installed) override;
    std::unique_ptr<platform::WebView> createWebView(
        const platform::WebViewConfiguration& configuration) override;
    std::unique_ptr<platform::Window> createWindow(const platform::WindowOptions& spec,
                                                   platform::WebView& content,
                                                   platform::WindowDelegate& delegate) override;
    // Answered at once, from the script of answers.
    void beginAlert(const platform::AlertOptions& alert,
                    std::function<void(platform::AlertResult)> done) override {
        done(answer(alert));
    }
    void activate() override;
    void terminate() override;
    void hold() override;
    void release() override;

    // The installed item of an action, or null.
    FakeMenuItem* menuItem(const std::string& actionName) const;
    // The item's description as installed, or null.
    const platform::MenuItemOptions* itemSpec(const std::string& actionName) const;
    // Chooses the item as the user would; a disabled one does nothing.
    void choose(const std::string& actionName) const;

    // Answers the next modal alerts in order; afterwards they are cancelled.
    void answerAlerts(std::vector<platform::AlertResult> answers) {
        alertAnswers_.insert(alertAnswers_.end(), answers.begin(), answers.end());
    }

    std::vector<platform::MenuOptions> menus;
    int menuInstallCount = 0;
    // The work area of the screen that new windows are on; none for no screen.
    std::optional<platform::Rect> screen = platform::Rect{0, 0, 1920, 1080};
    // Whether new windows choose their place (X11) or the compositor places them (Wayland).
    bool windowsPlaceThemselves = true;
    // The last web view and window made; they belong to whoever asked for them.
    FakeWebView* webView = nullptr;
    FakeWindow* window = nullptr;
    platform::WindowDelegate* windowDelegate = nullptr;
    platform::WebView* windowContent = nullptr;
    std::vector<platform::AlertOptions> alerts;
    // The virtual time at which each alert was shown.
    std::vector<double> alertTimes;
    // Runs while each modal alert is up, before it is answered.
    std::function<void(const platform::AlertOptions&)> whileAlertShown;
    int activateCount = 0;
    int terminateCount = 0;
    // The holds not yet released.
    int holds = 0;

  private:
    platform::AlertResult answer(const platform::AlertOptions& alert);
    std::vector<std::pair<std::string, std::shared_ptr<FakeMenuItem>>> items_;
    std::deque<platform::AlertResult> alertAnswers_;
    EventLog& log_;
    FakeMainQueue& queue_;
};

}  // namespace hearthmill::test
