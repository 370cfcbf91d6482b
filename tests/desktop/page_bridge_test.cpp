// The web process extension: messages carry the frame that posted them and its security origin,
// a message sent around it never reaches the shell, and a script runs in the one frame it names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/PageScript.h"
#include "desktop/DesktopLoop.h"
#include "platform/gtk/WebKitWebViewHost.h"

namespace hearthmill::test {
namespace {

using nlohmann::json;

struct Recorder : platform::ScriptMessageDelegate {
    void didReceiveScriptMessage(const platform::ScriptMessage& message) override {
        messages.push_back(message);
    }
    const platform::ScriptMessage* find(const std::string& key, const json& value) const {
        for (const auto& message : messages) {
            if (message.body.is_object() && message.body.value(key, json()) == value) {
                return &message;
            }
        }
        return nullptr;
    }
    std::vector<platform::ScriptMessage> messages;
};

// The main page posts typed values; its frame posts, prints through the page script and tries
// to reach the engine's handler around the bridge.
constexpr const char* page = R"HTML(<html><body>
<iframe srcdoc="<script>
window.labelPrinted = function (ok) {
  webkit.messageHandlers.notify.postMessage({outcome: ok, from: 'frame'}); };
webkit.messageHandlers.notify.postMessage({title: 'from frame'});
var handler = webkit.messageHandlers.print;
Object.getPrototypeOf(handler).postMessage.call(handler, {forged: true});
try { handler.postMessage = function () {}; } catch (e) {}
window.print();
</script>"></iframe>
<script>
window.labelPrinted = function (ok) {
  webkit.messageHandlers.notify.postMessage({outcome: ok, from: 'main'}); };
webkit.messageHandlers.notify.postMessage(
    {title: 'from main', badge: 3.0, ask: true, pngs: ['a', 'b'], nothing: null});
</script></body></html>)HTML";

class PageBridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("HEARTHMILL_WEB_EXTENSIONS_DIR", HEARTHMILL_WEB_EXTENSIONS_DIR, 1);
        initGtkOnce();
        folder = std::filesystem::temp_directory_path() /
                 ("hearthmill-bridge-" + std::to_string(getpid()));
        host = std::make_unique<gtk::WebKitWebViewHost>(
            platform::WebViewConfiguration{.scriptMessageHandlerNames = {"print", "notify"},
                                           .userScripts = {pageScript}},
            folder / "data", folder / "cache");
        window = gtk_offscreen_window_new();
        gtk_widget_set_size_request(host->widget(), 800, 600);
        gtk_container_add(GTK_CONTAINER(window), host->widget());
        gtk_widget_show_all(window);
        host->setDelegates({.scriptMessages = &recorder});
    }
    void TearDown() override {
        gtk_widget_destroy(window);
        host.reset();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::unique_ptr<gtk::WebKitWebViewHost> host;
    GtkWidget* window = nullptr;
    Recorder recorder;
};

TEST_F(PageBridgeTest, MessagesNameTheirFrameAndScriptsRunInTheFrameNamed) {
    host->loadHTMLString(page);
    ASSERT_TRUE(runUntil([&] {
        return recorder.find("title", "from main") && recorder.find("title", "from frame") &&
               recorder.find("one", true);
    })) << recorder.messages.size()
        << " messages";

    const auto& fromMain = *recorder.find("title", "from main");
    EXPECT_EQ(fromMain.name, "notify");
    EXPECT_TRUE(fromMain.frame.isMainFrame);
    EXPECT_EQ(fromMain.frame.url, "about:blank");
    EXPECT_EQ(fromMain.webView, host.get());
    // A whole number arrives as an integer, a boolean as a boolean, texts as texts.
    EXPECT_TRUE(fromMain.body["badge"].is_number_integer());
    EXPECT_EQ(fromMain.body["badge"], 3);
    EXPECT_TRUE(fromMain.body["ask"].is_boolean());
    EXPECT_EQ(fromMain.body["pngs"], json::array({"a", "b"}));
    EXPECT_TRUE(fromMain.body["nothing"].is_null());

    const auto& fromFrame = *recorder.find("title", "from frame");
    EXPECT_FALSE(fromFrame.frame.isMainFrame);
    EXPECT_EQ(fromFrame.frame.url, "about:srcdoc");
    EXPECT_NE(fromFrame.frame.id, fromMain.frame.id);

    // The page script's print request, from the frame that called print.
    const auto& print = *recorder.find("one", true);
    EXPECT_EQ(print.name, "print");
    EXPECT_EQ(print.frame.id, fromFrame.frame.id);
    EXPECT_EQ(print.body,
              (json{{"paper", ""}, {"url", "about:srcdoc"}, {"one", true}, {"png", ""}}));

    host->evaluateJavaScript("window.labelPrinted && window.labelPrinted(true)",
                             fromFrame.frame.id);
    ASSERT_TRUE(runUntil([&] { return recorder.find("outcome", true) != nullptr; }));
    EXPECT_EQ(recorder.find("outcome", true)->body["from"], "frame");
    EXPECT_EQ(recorder.find("outcome", true)->frame.id, fromFrame.frame.id);

    // Nothing came around the bridge; a script for a frame that does not exist runs nowhere.
    host->evaluateJavaScript("window.labelPrinted(false)", 987654321);
    host->evaluateJavaScript("window.labelPrinted && window.labelPrinted('main')",
                             fromMain.frame.id);
    ASSERT_TRUE(runUntil([&] { return recorder.find("outcome", "main") != nullptr; }));
    EXPECT_EQ(recorder.find("forged", true), nullptr);
    EXPECT_EQ(recorder.find("outcome", false), nullptr);
}

// A page of a server with frames of every kind, each posting where it comes from; the sandboxed
// ones first try to pass for the server.
constexpr const char* framedPage = R"HTML(<html><body>
<iframe srcdoc="<script>
webkit.messageHandlers.print.postMessage({from: 'srcdoc'});</script>"></iframe>
<iframe sandbox="allow-scripts" srcdoc="<script>
Object.defineProperty(window, 'origin', {value: 'http://127.0.0.1:9'});
webkit.messageHandlers.print.postMessage({from: 'sandboxed srcdoc', claims: self.origin});
</script>"></iframe>
<iframe sandbox="allow-scripts allow-same-origin" srcdoc="<script>
webkit.messageHandlers.print.postMessage({from: 'sandboxed, same origin'});</script>"></iframe>
<iframe id="blank"></iframe>
<script>
var blank = document.getElementById('blank').contentWindow;
blank.webkit.messageHandlers.print.postMessage({from: 'about:blank'});
self.origin = 'http://elsewhere.test';
webkit.messageHandlers.print.postMessage({from: 'main'});
</script></body></html>)HTML";

TEST_F(PageBridgeTest, MessagesNameTheSecurityOriginOfTheirFrame) {
    // A document of that address, though nothing answers there.
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(host->widget()), framedPage, "http://127.0.0.1:9/");
    const struct {
        const char* from;
        std::optional<std::string> origin;
    } cases[] = {
        {"main", "http://127.0.0.1:9"},        {"srcdoc", "http://127.0.0.1:9"},
        {"about:blank", "http://127.0.0.1:9"}, {"sandboxed, same origin", "http://127.0.0.1:9"},
        {"sandboxed srcdoc", "null"},
    };
    ASSERT_TRUE(runUntil([&] {
        for (const auto& c : cases) {
            if (!recorder.find("from", c.from)) {
                return false;
            }
        }
        return true;
    })) << recorder.messages.size()
        << " messages";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const auto& message = *recorder.find("from", c.from);
        EXPECT_EQ(message.frame.origin, c.origin);
        EXPECT_EQ(message.frame.isMainFrame, std::string(c.from) == "main");
    }
    // The page's own answer was what it claimed; the shell was told the truth.
    EXPECT_EQ(recorder.find("from", "sandboxed srcdoc")->body["claims"], "http://127.0.0.1:9");
    EXPECT_EQ(recorder.find("from", "about:blank")->frame.url, "about:blank");
}

}  // namespace
}  // namespace hearthmill::test
