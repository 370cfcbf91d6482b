// A page's alert, confirm, file input and media requests in their native form.
#include "app/AppDelegate.h"
#include "app/Texts.h"
#include "web/PageDialogMessage.h"

namespace hearthmill {

void AppDelegate::runPageDialog(platform::AlertOptions alert,
                                std::function<void(platform::AlertResult)> done) {
    // A page's loop of dialogs must not hold up the end of the shell or keep coming back
    // after the user said no.
    if (quitting || pageDialogLimit.blocked()) {
        // The request is answered although nothing is shown, so the page's completion is still
        // called.
        done({});
        return;
    }
    // This must come before opened(), which counts the new dialog as open and would make even a
    // page's first one look like part of a series.
    if (pageDialogLimit.successive(platform.mainQueue.now())) {
        alert.suppressionButtonTitle =
            tr("Don't allow more dialogs from this page", "不再允许此页面弹出对话框");
    }
    alert.messageText = readableDialogMessage(alert.messageText);
    // The sheet can outlast the page load it came from; with this number, ended() can ignore an
    // answer that arrives after the next load began.
    auto load = pageDialogLimit.opened();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    window->beginSheet(alert, [weak, load, done = std::move(done)](platform::AlertResult result) {
        if (auto self = weak.lock()) {
            self->pageDialogLimit.ended(load, self->platform.mainQueue.now(), result.suppressed);
        }
        // Only the counting needs the delegate: the page gets its answer even when the delegate is
        // gone.
        done(result);
    });
}

void AppDelegate::didCommitNavigation(platform::WebView& view) {
    // The shell's own pages reset the limit too, so this stands outside the address check below.
    pageDialogLimit.newPageLoad();
    // The shell's own pages commit as about:blank; anything else is a server's page.
    if (!view.url().empty() && view.url() != "about:blank") {
        startPageShown = false;
    }
}

void AppDelegate::runJavaScriptAlertPanel(platform::WebView&, const std::string& message,
                                          std::function<void()> completion) {
    runPageDialog({.messageText = message},
                  [completion = std::move(completion)](platform::AlertResult) { completion(); });
}

void AppDelegate::runJavaScriptConfirmPanel(platform::WebView&, const std::string& message,
                                            std::function<void(bool)> completion) {
    runPageDialog({.messageText = message, .buttons = {tr("OK", "好"), tr("Cancel", "取消")}},
                  [completion = std::move(completion)](platform::AlertResult result) {
                      // Button 0 is OK, the first in the list above; Cancel, at index 1, gives
                      // false.
                      completion(result.button == 0);
                  });
}

void AppDelegate::runOpenPanel(
    platform::WebView&, bool allowsMultipleSelection,
    std::function<void(std::optional<std::vector<std::string>>)> completion) {
    // The file panel does not go through runPageDialog, so it neither counts towards a series nor
    // stops when the user turns the page's dialogs off.
    window->beginOpenPanel(
        {.canChooseDirectories = false, .allowsMultipleSelection = allowsMultipleSelection},
        std::move(completion));
}

platform::PermissionDecision AppDelegate::requestMediaCapturePermission(
    platform::WebView&, const std::string& pageAddress, platform::MediaCaptureType type) {
    auto url = Url::parse(pageAddress);
    // An address that does not parse, a page from elsewhere or a type other than microphone is
    // denied without asking the user.
    return url && isServerAddress(*url) && type == platform::MediaCaptureType::microphone
               ? platform::PermissionDecision::grant
               : platform::PermissionDecision::deny;
}

}  // namespace hearthmill
