// What the shell does when the web process behind its view ends.
#include "app/AppDelegate.h"
#include "web/MessagePage.h"

namespace hearthmill {

void AppDelegate::webProcessDidTerminate(platform::WebView& view) {
    if (!webProcessEnds.countEnd(platform.mainQueue.now())) {
        view.reload();
        return;
    }
    std::string address = view.url();
    startPageShown = false;
    view.loadHTMLString(stoppedPage(address == "about:blank" ? std::string() : address));
}

}  // namespace hearthmill
