// The web view's cookies for an address: what a page of a loopback server set, as WebKit would
// send it there, path and Secure flag included.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "artisan/ServerCookies.h"
#include "desktop/DesktopLoop.h"
#include "doubles/LoopbackListener.h"
#include "platform/gtk/SoupHttpSession.h"
#include "platform/gtk/WebKitWebViewHost.h"

namespace hearthmill::test {
namespace {

using gtk::FileDescriptor;

// On 127.0.0.1, one request per connection: a GET answers a page that sets the cookies below
// (a page of plain HTTP cannot set a Secure one), a POST answers 200 and keeps the Cookie
// header it came with.
class CookieServer {
  public:
    // The socket already listens and the port is stored before the thread starts, so url() is
    // valid at once and the thread finds its members set.
    CookieServer() {
        LoopbackListener listening = listenOnLoopback();
        listener_ = std::move(listening.socket);
        port_ = listening.port;
        thread_ = std::thread([this] { serve(); });
    }
    ~CookieServer() {
        // The flag has to be set before the join: the thread leaves its loops only when it sees
        // it, at the latest after one poll of 50 ms.
        stopping_ = true;
        thread_.join();
    }
    // The thread holds a pointer to this object, so a copy could not stand in for it.
    CookieServer(const CookieServer&) = delete;
    CookieServer& operator=(const CookieServer&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Empty until a POST has come. A POST without a Cookie header gives an empty string instead,
    // so the two can be told apart.
    std::optional<std::string> postedCookie() const {
        std::lock_guard lock(mutex_);
        return postedCookie_;
    }

  private:
    // Waits in steps of 50 ms so that a stop is noticed even when no data ever comes. False means
    // only that the server is stopping. An error on the socket also counts as readable and shows
    // up in the call that follows.
    bool readable(int fd) const {
        while (!stopping_) {
            pollfd item{fd, POLLIN, 0};
            if (poll(&item, 1, 50) > 0) {
                return true;
            }
        }
        return false;
    }
    void serve() {
        // Connections are answered one after another on this single thread; the next one waits in
        // the listener's queue.
        while (readable(listener_.get())) {
            FileDescriptor connection(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (connection.valid()) {
                answer(connection.get());
            }
        }
    }
    void answer(int fd) {
        std::string head;
        char buffer[4096];
        // A request may arrive in several pieces, so it reads on until the blank line that ends
        // the headers. The body of a POST is not waited for.
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (!readable(fd)) {
                return;
            }
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            // Zero means the client closed the connection and a negative number an error; either
            // way the request is dropped without an answer.
            if (n <= 0) {
                return;
            }
            head.append(buffer, static_cast<std::size_t>(n));
        }
        std::string response;
        if (head.starts_with("GET ")) {
            const std::string page = "<html><body>cookies</body></html>";
            response =
                "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                "Set-Cookie: root=1; Path=/\r\n"
                "Set-Cookie: admin=2; Path=/admin; HttpOnly\r\n"
                "Set-Cookie: app=3; Path=/app; HttpOnly\r\n"
                "Content-Length: " +
                std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
        } else {
            std::string cookie;
            std::istringstream lines(head);
            for (std::string line; std::getline(lines, line);) {
                if (line.starts_with("Cookie: ")) {
                    // getline leaves the carriage return at the end, so it is cut off here. For
                    // "Cookie: root=1" the return stands at 14, and 14 - 8 leaves the six
                    // characters "root=1".
                    cookie = line.substr(8, line.find('\r') - 8);
                }
            }
            {
                // Stored before the response is sent, so a client that has its answer can rely on
                // the cookie being there. The lock ends with the block and is not held while
                // sending.
                std::lock_guard lock(mutex_);
                postedCookie_ = cookie;
            }
            response = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }
        // MSG_NOSIGNAL keeps a client that has already gone from ending the whole test process
        // with SIGPIPE.
        send(fd, response.data(), response.size(), MSG_NOSIGNAL);
    }

    FileDescriptor listener_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    // Guards postedCookie_, which the server's thread writes and the test's thread reads.
    mutable std::mutex mutex_;
    std::optional<std::string> postedCookie_;
    std::thread thread_;
};

class WebKitCookieJarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("HEARTHMILL_WEB_EXTENSIONS_DIR", HEARTHMILL_WEB_EXTENSIONS_DIR, 1);
        initGtkOnce();
        folder = std::filesystem::temp_directory_path() /
                 ("hearthmill-cookies-" + std::to_string(getpid()));
        host = std::make_unique<gtk::WebKitWebViewHost>(platform::WebViewConfiguration{},
                                                        folder / "data", folder / "cache");
    }
    void TearDown() override {
        // The view goes before the folder its data and cache lie in.
        host.reset();
        std::filesystem::remove_all(folder);
    }

    // The names of the cookies the view gives for the address, sorted; none when no answer came.
    std::optional<std::vector<std::string>> namesFor(const std::string& address) {
        // The outer optional tells "no answer yet" from "answered with no cookies": an empty list
        // ends the wait and is returned as such.
        std::optional<std::vector<platform::Cookie>> cookies;
        host->cookieStore()->getCookies(address, [&](auto given) { cookies = std::move(given); });
        if (!runUntil([&] { return cookies.has_value(); })) {
            return std::nullopt;
        }
        std::vector<std::string> names;
        for (const auto& cookie : *cookies) {
            names.push_back(cookie.name);
        }
        // Sorted so that the comparison does not hang on the order the store gives.
        std::sort(names.begin(), names.end());
        return names;
    }

    CookieServer server;
    std::filesystem::path folder;
    std::unique_ptr<gtk::WebKitWebViewHost> host;
};

TEST_F(WebKitCookieJarTest, GivesWhatWouldGoToTheAddressAndTheUploadCarriesExactlyThat) {
    host->load(server.url("/"), 10);
    // The load and the storing of its cookies run on their own, so the store is asked again until
    // it has something to give.
    ASSERT_TRUE(runUntil([&] {
        auto names = namesFor(server.url("/"));
        return names && !names->empty();
    })) << "the page's cookies never arrived";
    // A Secure cookie of the host, as an HTTPS page of it would have set it.
    WebKitCookieManager* manager =
        webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(
            webkit_web_view_get_context(WEBKIT_WEB_VIEW(host->widget()))));
    // The age of -1 makes it a session cookie.
    SoupCookie* secure = soup_cookie_new("secure", "4", "127.0.0.1", "/", -1);
    soup_cookie_set_secure(secure, TRUE);
    bool added = false;
    // The callback is a plain C function and cannot capture, so the flag travels as its data
    // pointer.
    webkit_cookie_manager_add_cookie(
        manager, secure, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer done) {
            webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
            *static_cast<bool*>(done) = true;
        },
        &added);
    // The call does not take the cookie over, so it is freed here.
    soup_cookie_free(secure);
    ASSERT_TRUE(runUntil([&] { return added; }));

    using Names = std::vector<std::string>;
    std::string secureServer = "https" + server.url("/").substr(4);
    struct Case {
        std::string address;
        Names names;
    };
    // A path matches only at a whole segment: /administrator begins with the text of /admin but
    // does not get its cookie. The secure one goes to the https address alone, and localhost is
    // another host than 127.0.0.1. An address that is no web address must still be answered, with
    // an empty list.
    const Case cases[] = {
        {server.url("/inbox/upload?name="), {"root"}},
        {server.url("/app/inbox/upload?name="), {"app", "root"}},
        {server.url("/administrator/inbox/upload?name="), {"root"}},
        {server.url("/admin/inbox/upload?name="), {"admin", "root"}},
        {secureServer + "inbox/upload?name=", {"root", "secure"}},
        {"http://localhost:1/inbox/upload?name=", {}},
        {"file:///inbox/upload", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        // namesFor gives nullopt when no answer came, which differs from an empty list, so the
        // cases without cookies fail on a timeout too.
        EXPECT_EQ(namesFor(c.address), c.names) << c.address;
    }

    // The request of an upload carries those cookies and no other.
    std::string address = server.url("/app/inbox/upload?name=r.alog");
    std::optional<std::vector<platform::Cookie>> cookies;
    host->cookieStore()->getCookies(address, [&](auto given) { cookies = std::move(given); });
    ASSERT_TRUE(runUntil([&] { return cookies.has_value(); }));
    auto headers = host->cookieStore()->requestHeaderFields(cookiesOfHost(*cookies, "127.0.0.1"));
    gtk::SoupHttpSession session;
    // The outer optional says whether the session has answered, the inner one whether the answer
    // is a response or a failure.
    std::optional<std::optional<platform::HttpResponse>> outcome;
    session.send({.method = "POST", .url = address, .timeoutSeconds = 10, .headers = headers},
                 [&](auto response) { outcome = std::move(response); });
    ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(*outcome);
    auto posted = server.postedCookie();
    ASSERT_TRUE(posted);
    std::vector<std::string> pairs;
    std::stringstream list(*posted);
    // Skipping white space first drops the blank after each semicolon: "root=1; app=3" gives
    // "root=1" and "app=3".
    for (std::string pair; std::getline(list >> std::ws, pair, ';');) {
        pairs.push_back(pair);
    }
    std::sort(pairs.begin(), pairs.end());
    // Name and value are compared this time. The secure and admin cookies are in the store as
    // well, so they would show here if the header carried more than the address allows.
    EXPECT_EQ(pairs, (Names{"app=3", "root=1"})) << *posted;
}

}  // namespace
}  // namespace hearthmill::test
