// The address dialog and the switch between the local server and a remote one.
#include "app/AppDelegate.h"
#include "app/MainMenu.h"
#include "app/Texts.h"
#include "selection/AddressEntry.h"

namespace hearthmill {

namespace {

constexpr const char* firstExample = "http://192.168.1.20:8765";
constexpr const char* secondExample = "http://roaster:8765";

}  // namespace

void AppDelegate::show(const Url& url) {
    stopReconnecting();
    allowedOrigin = url.origin().value_or("");
    window->setTitle(appTitle + " — " + url.host().value_or(url.absoluteString()));
    webView->load(url.absoluteString(), 60);
}

void AppDelegate::updateModeMenu() {
    auto url = serverURL();
    localItem->setChecked(!url);
    serverItem->setChecked(url.has_value());
    serverItem->setTitle(url ? serverItemBaseTitle() + " (" + url->host().value_or("") + ")"
                             : serverItemBaseTitle());
}

void AppDelegate::connectToServer() {
    // A mode command waits for no stop under way; one address dialog at a time; and nothing to
    // switch without a window (a start that failed before it).
    if (switching || quitting || addressDialogOpen || failing || !window || !webView) {
        return;
    }
    auto current = serverURL();
    addressDialogOpen = true;
    // Answered from the main loop: the dialog holds no loop of its own, so the menus' actions
    // (over D-Bus too) keep being answered while it is up.
    platform.application.beginAlert(
        {
            .messageText =
                tr("Connect to a " + appNameEN + " server", "连接" + appNameZH + "服务器"),
            .informativeText = tr("The address of a " + appNameEN + " server, for example " +
                                      std::string(firstExample) + " or " + secondExample +
                                      ". Leave it empty to use this computer.",
                                  appNameZH + "服务器的地址，例如 " + firstExample + " 或 " +
                                      secondExample + "。留空表示使用本机。"),
            .buttons = {tr("Connect", "连接"), tr("Cancel", "取消")},
            .textField =
                platform::AlertTextField{
                    .initialText = current ? current->absoluteString() : "",
                    .placeholder = "http://host:8765",
                    .suggestions = recentServers(),
                    .suggestionRemoved =
                        [weakSelf = weak_from_this()](const std::string& address) {
                            if (auto self = weakSelf.lock()) {
                                self->forgetRecentServer(address);
                            }
                        }},
        },
        [weakSelf = weak_from_this()](platform::AlertResult answer) {
            if (auto self = weakSelf.lock()) {
                self->addressDialogOpen = false;
                self->connectTo(answer);
            }
        });
}

void AppDelegate::connectTo(const platform::AlertResult& answer) {
    if (answer.button != 0 || switching || quitting) {
        return;
    }
    bool empty = false;
    auto url = addressFromEntry(answer.fieldText, empty);
    if (empty) {
        useThisMac();
        return;
    }
    if (!url) {
        platform.application.beginAlert(
            {.messageText = tr("That is not an address.", "这不是一个地址。")},
            [](platform::AlertResult) {});
        return;
    }
    setServerURL(url);
    rememberRecentServer(*url);
    // The remote server is shown once the local one is gone.
    stopServer([weakSelf = weak_from_this(), address = *url] {
        auto self = weakSelf.lock();
        if (!self || self->quitting) {
            return;
        }
        self->show(address);
        self->updateModeMenu();
        self->startWatching();
    });
}

void AppDelegate::useThisMac() {
    if (switching || quitting || failing || !window || !webView) {
        return;
    }
    setServerURL(std::nullopt);
    stopReconnecting();
    window->setTitle(appTitle);
    if (!server) {
        startServer();
    }
    updateModeMenu();
    stopWatching();
}

}  // namespace hearthmill
