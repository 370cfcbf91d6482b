#include "web/MessagePage.h"

#include <glib.h>

#include "app/GeneratedPage.h"
#include "app/Texts.h"

namespace hearthmill {

std::string htmlEscaped(const std::string& text) {
    g_autofree char* escaped = g_markup_escape_text(text.c_str(), -1);
    return escaped;
}

std::string messagePage(const std::string& address) {
    return generatedPage("<div>" + tr("The server could not be reached.", "连不上服务器。") +
                         "<br>" + htmlEscaped(address) + "<br><small>" +
                         htmlEscaped(tr(appNameEN + " menu: Connect to Server… or Use This Mac",
                                        appNameZH + "菜单：连接服务器… 或 使用本机")) +
                         "</small></div>");
}

}  // namespace hearthmill
