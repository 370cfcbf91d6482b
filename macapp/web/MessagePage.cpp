#include "web/MessagePage.h"

#include "app/GeneratedPage.h"
#include "app/Texts.h"
#include "web/ReconnectDelay.h"

namespace hearthmill {

namespace {

// The menu items that lead away from a page that cannot be shown.
std::string menuHint() {
    return "<br><small>" +
           htmlEscaped(tr(appNameEN + " menu: Connect to Server… or Use This Computer",
                          appNameZH + "菜单：连接服务器… 或 使用本机")) +
           "</small>";
}

std::string countdownText(int seconds) {
    return tr("Trying again in " + std::to_string(seconds) + " s…",
              std::to_string(seconds) + " 秒后重试…");
}

// Counts the shell's pauses between tries down from the values written into the page, as the
// shell keeps to them: it shows a try as it comes due and starts anew when the network comes
// back. The page is not reloaded for it.
constexpr const char* countdownScript =
    "<script>(function(){var e=document.getElementById('retry'),s=e.dataset,"
    "d=s.delays.split(' ').map(Number),i,due,last;"
    "function restart(){i=0;last=performance.now();due=last+d[0]*1000;}"
    "function show(){if(!navigator.onLine){e.textContent=s.offline;return;}"
    "var now=performance.now();while(now>=due){last=due;i++;"
    "due+=d[Math.min(i,d.length-1)]*1000;}"
    "e.textContent=now-last<1000?s.trying:"
    "s.countdown.replace('{}',Math.ceil((due-now)/1000));}"
    "restart();last=-1e9;addEventListener('online',function(){restart();show();});"
    "addEventListener('offline',show);setInterval(show,250);show();})();</script>";

// The button and the countdown of the tries to reach the address again.
std::string retryPart(const std::string& address) {
    std::string delays;
    for (int delay : reconnectDelays()) {
        delays += (delays.empty() ? "" : " ") + std::to_string(delay);
    }
    // The countdown's texts with "{}" for the seconds.
    std::string countdown = tr("Trying again in {} s…", "{} 秒后重试…");
    return "<div><a class=\"button\" role=\"button\" href=\"" + htmlEscaped(address) + "\">" +
           htmlEscaped(tr("Try Again", "重试")) + "</a></div><p id=\"retry\" data-delays=\"" +
           delays + "\" data-countdown=\"" + htmlEscaped(countdown) + "\" data-trying=\"" +
           htmlEscaped(tr("Trying again…", "正在重试…")) + "\" data-offline=\"" +
           htmlEscaped(tr("Waiting for the network…", "正在等待网络…")) + "\">" +
           htmlEscaped(countdownText(reconnectDelays().front())) + "</p>" + countdownScript;
}

}  // namespace

std::string messagePage(const std::string& address) {
    std::string title = tr("The server could not be reached.", "连不上服务器。");
    std::string retry = address.empty() ? std::string() : retryPart(address);
    return generatedPage(
        title, "<div>" + title + "<br>" + htmlEscaped(address) + menuHint() + retry + "</div>");
}

std::string stoppedPage(const std::string& address) {
    std::string addressLine = address.empty() ? std::string() : "<br>" + htmlEscaped(address);
    std::string title = tr("The page stopped working.", "页面停止工作了。");
    return generatedPage(title, "<div>" + title + addressLine + menuHint() + "</div>");
}

}  // namespace hearthmill
