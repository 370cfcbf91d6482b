// A page's alert, confirm, file input and media requests in their native form.
#include "app/AppDelegate.h"
#include "app/Texts.h"

namespace hearthmill {

void AppDelegate::runJavaScriptAlertPanel(platform::WebView&, const std::string& message,
                                          std::function<void()> completion) {
    window->beginSheet({.messageText = message}, [completion = std::move(completion)](
                                                     platform::AlertResult) { completion(); });
}

void AppDelegate::runJavaScriptConfirmPanel(platform::WebView&, const std::string& message,
                                            std::function<void(bool)> completion) {
    window->beginSheet({.messageText = message, .buttons = {tr("OK", "好"), tr("Cancel", "取消")}},
                       [completion = std::move(completion)](platform::AlertResult result) {
                           completion(result.button == 0);
                       });
}

void AppDelegate::runOpenPanel(
    platform::WebView&, bool allowsMultipleSelection,
    std::function<void(std::optional<std::vector<std::string>>)> completion) {
    window->beginOpenPanel(
        {.canChooseDirectories = false, .allowsMultipleSelection = allowsMultipleSelection},
        std::move(completion));
}

platform::PermissionDecision AppDelegate::requestMediaCapturePermission(
    platform::WebView&, const std::string& originHost, platform::MediaCaptureType type) {
    return originHost == allowedHost && type == platform::MediaCaptureType::microphone
               ? platform::PermissionDecision::grant
               : platform::PermissionDecision::deny;
}

}  // namespace hearthmill
