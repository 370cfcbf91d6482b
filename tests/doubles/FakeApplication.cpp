/*
 * Plays the application for tests: it keeps the menus, alerts and options it is given, counts
 * calls, and writes to the same log it hands to the items, views and windows it makes. Views and
 * windows belong to the caller, and only plain pointers to them stay here. Items can be looked up
 * or chosen once a menu is installed, and alerts take their replies from a queue.
 */
#include "doubles/FakeApplication.h"

namespace hearthmill::test {

void FakeApplication::setMainMenu(const std::vector<platform::MenuOptions>& newMenus,
                                  platform::InstalledMenuBar& installed) {
    menus = newMenus;
    ++menuInstallCount;
    // A new menu replaces the old one in both lists, so pointers from menuItem() may not outlast
    // an install.
    items_.clear();
    installed.items.clear();
    for (const auto& menu : menus) {
        for (const auto& item : menu.items) {
            if (item.actionName.empty()) {
                continue;
            }
            auto handle = std::make_shared<FakeMenuItem>(log_, item.actionName, item.title);
            items_.emplace_back(item.actionName, handle);
            // Both lists share one handle, so a change made through the installed menu is what
            // menuItem() and choose() see.
            installed.items.emplace_back(item.actionName, handle);
        }
    }
    log_.record("menu.install");
}

std::unique_ptr<platform::WebView> FakeApplication::createWebView(
    const platform::WebViewConfiguration& configuration) {
    auto made = std::make_unique<FakeWebView>(log_, configuration);
    webView = made.get();
    log_.record("application.createWebView");
    return made;
}

std::unique_ptr<platform::Window> FakeApplication::createWindow(
    const platform::WindowOptions& spec, platform::WebView& content,
    platform::WindowDelegate& delegate) {
    auto made = std::make_unique<FakeWindow>(log_, spec, screen);
    made->placesItself = windowsPlaceThemselves;
    window = made.get();
    windowContent = &content;
    windowDelegate = &delegate;
    log_.record("application.createWindow");
    return made;
}

platform::AlertResult FakeApplication::answer(const platform::AlertOptions& alert) {
    alerts.push_back(alert);
    alertTimes.push_back(queue_.now());
    log_.record("alert " + alert.messageText);
    // Runs before the reply is looked up, so the test can act while the alert counts as shown.
    if (whileAlertShown) {
        whileAlertShown(alert);
    }
    // With no reply queued, the alert gets a default result.
    if (alertAnswers_.empty()) {
        return {};
    }
    auto answer = alertAnswers_.front();
    alertAnswers_.pop_front();
    return answer;
}

void FakeApplication::activate() {
    ++activateCount;
    log_.record("application.activate");
}

void FakeApplication::terminate() {
    ++terminateCount;
    log_.record("application.terminate");
}

void FakeApplication::hold() {
    ++holds;
    log_.record("application.hold");
}

void FakeApplication::release() {
    --holds;
    log_.record("application.release");
}

FakeMenuItem* FakeApplication::menuItem(const std::string& actionName) const {
    for (const auto& [name, handle] : items_) {
        if (name == actionName) {
            return handle.get();
        }
    }
    return nullptr;
}

const platform::MenuItemOptions* FakeApplication::itemSpec(const std::string& actionName) const {
    for (const auto& menu : menus) {
        for (const auto& item : menu.items) {
            if (item.actionName == actionName) {
                return &item;
            }
        }
    }
    return nullptr;
}

void FakeApplication::choose(const std::string& actionName) const {
    // The action comes from the stored options, the enabled state from the live handle. An unknown
    // name does nothing.
    const auto* item = itemSpec(actionName);
    // The platform carries out no command of a disabled item.
    if (const auto* installed = menuItem(actionName); installed && !installed->enabled) {
        return;
    }
    if (item && item->perform) {
        item->perform();
    }
}

}  // namespace hearthmill::test
