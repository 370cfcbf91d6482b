#include "web/MessagePage.h"

#include "app/GeneratedPage.h"
#include "app/Texts.h"

namespace hearthmill {

namespace {

// The menu items that lead away from a page that cannot be shown.
std::string menuHint() {
    return "<br><small>" +
           htmlEscaped(tr(appNameEN + " menu: Connect to Server… or Use This Computer",
                          appNameZH + "菜单：连接服务器… 或 使用本机")) +
           "</small>";
}

}  // namespace

std::string messagePage(const std::string& address) {
    std::string title = tr("The server could not be reached.", "连不上服务器。");
    return generatedPage(title,
                         "<div>" + title + "<br>" + htmlEscaped(address) + menuHint() + "</div>");
}

std::string stoppedPage(const std::string& address) {
    std::string addressLine = address.empty() ? std::string() : "<br>" + htmlEscaped(address);
    std::string title = tr("The page stopped working.", "页面停止工作了。");
    return generatedPage(title, "<div>" + title + addressLine + menuHint() + "</div>");
}

}  // namespace hearthmill
