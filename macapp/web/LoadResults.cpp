// What a finished or failed load of the main web view leads to.
#include "app/AppDelegate.h"
#include "app/Texts.h"
#include "web/MessagePage.h"

namespace hearthmill {

std::string htmlEscaped(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string messagePage(const std::string& address) {
    return "<body style='font:15px "
           "-apple-system;color:#8a857b;background:#f6f4ef;display:grid;place-items:center;"
           "height:100vh;margin:0;text-align:center'><div>" +
           tr("The server could not be reached.", "连不上服务器。") + "<br>" +
           htmlEscaped(address) + "<br><small>" +
           htmlEscaped(tr(appNameEN + " menu: Connect to Server… or Use This Mac",
                          appNameZH + "菜单：连接服务器… 或 使用本机")) +
           "</small></div></body>";
}

void AppDelegate::didFinishNavigation(platform::WebView&) {
    if (serverURL()) {
        scheduleUpload(1.0);
    }
}

void AppDelegate::didFailNavigation(platform::WebView& failed, const platform::LoadError& error) {
    bool ignore = downloading || error.kind == platform::LoadErrorKind::interruptedByDownload;
    downloading = false;
    if (!serverURL()) {
        return;
    }
    if (error.kind == platform::LoadErrorKind::cancelled || ignore) {
        return;
    }
    auto address = serverURL();
    failed.loadHTMLString(messagePage(address ? address->absoluteString() : ""));
}

}  // namespace hearthmill
