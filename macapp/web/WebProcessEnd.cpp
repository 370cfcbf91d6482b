// What the shell does when the web process behind its view ends.
#include "app/AppDelegate.h"
#include "web/MessagePage.h"

namespace hearthmill {

namespace {

// A page whose web process ends this often within this time ends it at every load: bringing
// it back again would only repeat the crash.
constexpr std::size_t endsThatStop = 3;
constexpr double endsWindowSeconds = 60;

}  // namespace

void AppDelegate::webProcessDidTerminate(platform::WebView& view) {
    double now = platform.mainQueue.now();
    webProcessEnds.push_back(now);
    while (now - webProcessEnds.front() >= endsWindowSeconds) {
        webProcessEnds.pop_front();
    }
    if (webProcessEnds.size() < endsThatStop) {
        view.reload();
        return;
    }
    // The count starts again, so a page the user picks next gets its own tries.
    webProcessEnds.clear();
    std::string address = view.url();
    view.loadHTMLString(stoppedPage(address == "about:blank" ? std::string() : address));
}

}  // namespace hearthmill
