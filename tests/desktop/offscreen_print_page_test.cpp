// The page loaded off screen for printing against a hostile server on loopback: no redirect,
// script or frame takes it to another host, it starts no download, it loads nothing once its
// loader let go, and it runs in the shown view's web process.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <libsoup/soup.h>

#include "desktop/DesktopLoop.h"
#include "platform/gtk/GlibMainQueue.h"
#include "platform/gtk/GtkPrintSystem.h"
#include "platform/gtk/WebKitOffscreenView.h"
#include "platform/gtk/WebKitWebViewHost.h"
#include "print/PrintLoader.h"

namespace hearthmill::test {
namespace {

// The server's pages; "localhost" is another host than 127.0.0.1, on the same server.
std::string pageFor(const std::string& path, int port) {
    // The tests count requests for this path, and the count must stay at zero.
    std::string elsewhere = "http://localhost:" + std::to_string(port) + "/evil";
    if (path == "/scripted") {
        return "<p>server</p><script>location.href = '" + elsewhere + "';</script>";
    }
    if (path == "/framed") {
        // Two ways out of a frame: the first points elsewhere from the start, while the second,
        // frames[1], loads from this server and is sent away by a script once it has loaded.
        return "<p>server</p><iframe src='" + elsewhere + "'></iframe>" +
               "<iframe src='/inner'></iframe>" + "<script>frames[1].onload = function () {" +
               "frames[1].location.href = '" + elsewhere + "'; };</script>";
    }
    if (path == "/evil") {
        return "<p>EVIL PAGE</p>";
    }
    return "<p>server page " + path + "</p>";
}

// Answers every path from one handler and counts the requests. The handler runs from the main loop
// of the test's thread, so the map needs no lock, and a page gets its answer only while the test
// waits.
struct HostileServer {
    HostileServer() : server(soup_server_new(nullptr, nullptr)) {
        soup_server_add_handler(
            server, nullptr,
            +[](SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                gpointer data) {
                auto* self = static_cast<HostileServer*>(data);
                // Counted before the answer is chosen, so redirects count too. The key is the path
                // without the host, so a request through localhost lands in the same map.
                ++self->requests[path];
                auto* headers = soup_server_message_get_response_headers(message);
                if (std::string(path) == "/redirect") {
                    soup_server_message_set_redirect(
                        message, 302,
                        ("http://localhost:" + std::to_string(self->port) + "/evil").c_str());
                    return;
                }
                // Only the header differs; the page itself is served below like the others.
                if (std::string(path) == "/attachment") {
                    soup_message_headers_append(headers, "Content-Disposition",
                                                "attachment; filename=page.html");
                }
                std::string body = pageFor(path, self->port);
                soup_server_message_set_status(message, 200, nullptr);
                // The body is a local string, so the server has to take a copy that outlives the
                // handler.
                soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY,
                                                 body.data(), body.size());
            },
            this, nullptr);
        // Port 0 lets the system pick a free one, so runs side by side don't collide. The port is
        // read back from the server's address below.
        EXPECT_TRUE(soup_server_listen_all(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr));
        GSList* uris = soup_server_get_uris(server);
        port = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    ~HostileServer() { g_object_unref(server); }
    // The handler holds a pointer to this object and the destructor releases the server, so a copy
    // would release it twice.
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    SoupServer* server;
    int port = 0;
    // Reading a path that was never requested adds it with 0, which is why the tests can compare
    // it directly.
    std::map<std::string, int> requests;
};

// WebKit's web processes below this one (through the sandbox's own processes).
int webProcessesOfThisProgram() {
    // Reads the parent from /proc, where the line has the form "pid (name) state parent". The name
    // may itself contain spaces and brackets, so parsing starts after the last bracket: "42 (a) b)
    // S 7" gives 7. A process that has ended meanwhile gives an empty text and 0, which stops the
    // walk below.
    auto parentOf = [](int pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        auto end = text.rfind(')');
        if (end == std::string::npos) {
            return 0;
        }
        int parent = 0;
        char state = 0;
        std::sscanf(text.c_str() + end + 1, " %c %d", &state, &parent);
        return parent;
    };
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        // Entries of /proc that are not processes have names that convert to 0.
        int pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0) {
            continue;
        }
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        // The kernel keeps only 15 characters of a process name, so the last "s" is missing.
        if (name.rfind("WebKitWebProces", 0) != 0) {
            continue;
        }
        // Climbs from parent to parent until it meets this program or reaches the top. Looking at
        // the direct parent alone would miss web processes that have a sandbox process in between.
        for (int p = parentOf(pid); p > 1; p = parentOf(p)) {
            if (p == getpid()) {
                ++count;
                break;
            }
        }
    }
    return count;
}

class OffscreenPrintPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("HEARTHMILL_WEB_EXTENSIONS_DIR", HEARTHMILL_WEB_EXTENSIONS_DIR, 1);
        initGtkOnce();
        // The process id keeps the folders of programs that run at the same time apart.
        folder = std::filesystem::temp_directory_path() /
                 ("hearthmill-offscreen-" + std::to_string(getpid()));
        shown = std::make_unique<gtk::WebKitWebViewHost>(platform::WebViewConfiguration{},
                                                         folder / "data", folder / "cache");
        window = gtk_offscreen_window_new();
        gtk_container_add(GTK_CONTAINER(window), shown->widget());
        gtk_widget_show_all(window);
        shown->load(server.url("/shown"), 60);
        // Once the request has arrived, the shown view's web process exists, which the test that
        // counts processes relies on.
        ASSERT_TRUE(runUntil([&] { return server.requests["/shown"] > 0; }));
        context = webkit_web_view_get_context(WEBKIT_WEB_VIEW(shown->widget()));
        downloads = g_signal_connect(
            context, "download-started",
            G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, int* count) {
                // Counts the download and cancels it, so that a failing test leaves no saved file
                // behind.
                ++*count;
                webkit_download_cancel(download);
            }),
            &downloadCount);
    }
    void TearDown() override {
        // The context is borrowed from the shown view, so the handler goes first, while the view
        // still keeps it alive. The folder goes last, after the view that was given it for data
        // and cache.
        g_signal_handler_disconnect(context, downloads);
        gtk_widget_destroy(window);
        shown.reset();
        std::filesystem::remove_all(folder);
    }

    // Loads the path as the page bridge does; the outcome once the loader has ended.
    struct Outcome {
        // Set on success and on failure alike; a failed load shows in the address, which stays
        // empty.
        bool ended = false;
        std::string address;
    };
    std::unique_ptr<PrintLoader> load(const std::string& path, Outcome& outcome) {
        std::string origin = "http://127.0.0.1:" + std::to_string(server.port);
        // The loader's callback writes to the outcome by reference, so a caller has to declare the
        // outcome before the loader and keep it longer. The origin is a local and is captured by
        // value.
        return std::make_unique<PrintLoader>(
            printSystem, queue, *shown, server.url(path), PrintLoader::Size{.width = 400},
            [origin](const Url& url) { return url.origin() == origin; },
            [&outcome](platform::WebView* loaded) {
                outcome.ended = true;
                if (loaded) {
                    outcome.address = loaded->url();
                }
            });
    }

    // Declared first and so destroyed last, after everything that may still load from it.
    HostileServer server;
    gtk::GlibMainQueue queue;
    gtk::GtkPrintSystem printSystem{""};
    std::filesystem::path folder;
    std::unique_ptr<gtk::WebKitWebViewHost> shown;
    GtkWidget* window = nullptr;
    WebKitWebContext* context = nullptr;
    gulong downloads = 0;
    int downloadCount = 0;
};

TEST_F(OffscreenPrintPageTest, NoRedirectScriptOrFrameTakesThePageToAnotherHost) {
    const struct {
        const char* path;
        // The address of the page handed over for printing; none when nothing is.
        std::optional<std::string> printed;
    } cases[] = {
        {"/redirect", std::nullopt},
        {"/scripted", "/scripted"},
        {"/framed", "/framed"},
        // Shown as the page it is, not saved.
        {"/attachment", "/attachment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Outcome outcome;
        auto loader = load(c.path, outcome);
        ASSERT_TRUE(runUntil([&] { return outcome.ended; }));
        // A load that hands over no page leaves the address empty.
        EXPECT_EQ(outcome.address, c.printed ? server.url(*c.printed) : "");
        if (std::string(c.path) == "/framed") {
            // The frame of the server's own was loaded; its way elsewhere was not.
            EXPECT_TRUE(runUntil([&] { return server.requests["/inner"] > 0; }));
        }
    }
    // Checked once after the loop, so the count covers the redirect, the script and both frames.
    EXPECT_EQ(server.requests["/evil"], 0);
    EXPECT_EQ(downloadCount, 0);
}

TEST_F(OffscreenPrintPageTest, AViewKeptForPrintingLoadsNothingOnceItsLoaderIsGone) {
    std::vector<std::string> decided;
    Outcome outcome;
    auto loader = load("/first", outcome);
    // A plain pointer, which stays usable after the loader is gone only because the test keeps the
    // surface.
    auto* view = static_cast<gtk::WebKitOffscreenView&>(loader->view()).view();
    // Sees every decision before the view's own handlers answer it.
    gulong watch = g_signal_connect(
        view, "decide-policy",
        G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, std::vector<std::string>* seen) {
            // Responses are decided through the same signal but with another type of decision,
            // which the cast below would not fit.
            if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
                auto* action = webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                seen->push_back(
                    webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
            }
            // Leaves the decision open, so the handlers connected by the view still make it.
            return FALSE;
        }),
        &decided);
    ASSERT_TRUE(runUntil([&] { return outcome.ended; }));
    // As a print job does: the view stays, its loader goes.
    auto kept = static_cast<gtk::WebKitOffscreenView&>(loader->view()).surface();
    loader.reset();
    std::string second = server.url("/second");
    webkit_web_view_evaluate_javascript(view, ("location.href = '" + second + "';").c_str(), -1,
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
    // First the attempt has to be seen. Without this wait, zero requests could just mean that the
    // script had not run yet.
    ASSERT_TRUE(runUntil([&] { return !decided.empty() && decided.back() == second; }));
    EXPECT_TRUE(runUntil([&] { return !webkit_web_view_is_loading(view); }));
    EXPECT_EQ(server.requests["/second"], 0);
    // The refused navigation also left the finished page in place.
    EXPECT_EQ(webkit_web_view_get_uri(view), server.url("/first"));
    g_signal_handler_disconnect(view, watch);
}

TEST_F(OffscreenPrintPageTest, PagesLoadedForPrintingStartNoWebProcessOfTheirOwn) {
    int before = webProcessesOfThisProgram();
    // The shown view's process must be found; otherwise the comparisons below would hold with zero
    // on both sides and prove nothing.
    ASSERT_GE(before, 1);
    for (int i = 0; i < 5; ++i) {
        Outcome outcome;
        auto loader = load("/page" + std::to_string(i), outcome);
        ASSERT_TRUE(runUntil([&] { return outcome.ended; }));
        EXPECT_EQ(outcome.address, server.url("/page" + std::to_string(i)));
        // Counted while the loader still exists, as a process of the page's own could be gone
        // after it.
        EXPECT_EQ(webProcessesOfThisProgram(), before);
    }
}

}  // namespace
}  // namespace hearthmill::test
