/*
 * Runs the HTTP session against a small server on the loopback interface, so that statuses,
 * redirects, time-outs and proxy settings are checked over real sockets. The server answers on its
 * own thread, one connection after another, while the test thread turns the main queue until the
 * completion arrives. The path of the request picks the server's behaviour, and exchange() turns
 * the asynchronous send into a plain return value. An empty result means that no response came,
 * whereas an HTTP error status still counts as a response.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GlibMainQueue.h"
#include "platform/gtk/SoupHttpSession.h"

namespace hearthmill::gtk {
namespace {

// Address and port go into the structure in network byte order. Port 0 lets the kernel pick a free
// port, which boundPort() then reads back.
sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

std::uint16_t boundPort(int fd) {
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A port nobody listens on.
std::uint16_t closedPort() {
    // The socket is bound but never listens, so a connection to its port is refused at once
    // instead of waiting for a time-out.
    FileDescriptor probe(socket(AF_INET, SOCK_STREAM, 0));
    auto address = loopback(0);
    bind(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    return boundPort(probe.get());
}

// A small HTTP/1.1 server on its own thread, one request per connection:
//   /hello   GET and HEAD answer 200 "hello", other methods 405
//   /echo    200 with the method, Content-Type, X-Probe and body it received, one per line
//   /moved   302 to /hello
//   /silent  accepts and never answers
//   /slow-read  takes the body in small bites with a pause between them, then answers 200
//               with the number of bytes it received
//   /trickle    answers 200 with a body of 12 bytes, one every 150 ms
//   /stall      answers 200 with 5 bytes of a declared 100, then nothing
class LoopbackServer {
  public:
    LoopbackServer() : listener_(socket(AF_INET, SOCK_STREAM, 0)) {
        auto address = loopback(0);
        // A small receive window keeps a client sending to /slow-read waiting for every bite,
        // rather than for the end.
        int window = 256 * 1024;
        // The size has to be set before listen(), because accepted connections take it over from
        // the listening socket.
        setsockopt(listener_.get(), SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_.get(), 16);
        // The port is known before the thread starts, so url() is valid as soon as the constructor
        // returns and the thread never sees port_ change.
        port_ = boundPort(listener_.get());
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        // The flag is set before the shutdown. The shutdown wakes a blocked accept(), and the loop
        // then has to find the flag set, or it would go back to accepting and join() would not
        // return.
        stopping_ = true;
        shutdown(listener_.get(), SHUT_RDWR);
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    void serve() {
        while (!stopping_) {
            // After the shutdown accept() fails and gives an invalid descriptor, which is skipped
            // so that the loop can test the flag again.
            FileDescriptor connection(accept(listener_.get(), nullptr, nullptr));
            if (connection.valid()) {
                answer(std::move(connection));
            }
        }
    }

    // Header names are case-insensitive in HTTP, so they are stored in lower case and looked up
    // that way.
    static std::string lower(std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), ::tolower);
        return text;
    }

    void answer(FileDescriptor connection) {
        std::string received;
        char buffer[4096];
        std::size_t headEnd;
        // The head may arrive in several pieces, so the blank line is searched for again after
        // each one. Whatever follows it in the buffer is already the start of the body.
        while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = recv(connection.get(), buffer, sizeof buffer, 0);
            if (n <= 0) {
                return;
            }
            received.append(buffer, static_cast<std::size_t>(n));
        }
        std::string head = received.substr(0, headEnd);
        std::string method = head.substr(0, head.find(' '));
        // For "GET /hello HTTP/1.1" the path starts at 4 and the next space is at 10, which gives
        // the six characters "/hello".
        std::size_t pathStart = method.size() + 1;
        std::string path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
        std::map<std::string, std::string> headers;
        // Starts at the line break that ends the request line, so the first line taken is the
        // first header. The last header has no line break after it, since the head was cut before
        // the blank line; the length is then npos and takes the rest.
        for (std::size_t at = head.find("\r\n"); at != std::string::npos;) {
            std::size_t next = head.find("\r\n", at + 2);
            std::string line =
                head.substr(at + 2, next == std::string::npos ? next : next - at - 2);
            if (auto colon = line.find(':'); colon != std::string::npos) {
                headers[lower(line.substr(0, colon))] =
                    line.substr(line.find_first_not_of(' ', colon + 1));
            }
            at = next;
        }
        std::size_t bodyLength =
            headers.count("content-length") ? std::stoul(headers["content-length"]) : 0;
        if (path == "/slow-read") {
            // Passes on how much of the body came along with the head. With 4096 bytes received
            // and the blank line found at 200, that is 4096 - 200 - 4 = 3892.
            readSlowly(connection.get(), received.size() - headEnd - 4, bodyLength);
            return;
        }
        if (path == "/trickle" || path == "/stall") {
            answerSlowly(std::move(connection), path == "/trickle");
            return;
        }
        std::string body = received.substr(headEnd + 4);
        while (body.size() < bodyLength) {
            ssize_t n = recv(connection.get(), buffer, sizeof buffer, 0);
            if (n <= 0) {
                return;
            }
            body.append(buffer, static_cast<std::size_t>(n));
        }

        if (path == "/silent") {
            // Keeping the descriptor holds the connection open without an answer, and returning
            // frees the thread for the next client. Closing it would look like a dropped
            // connection rather than a silent server.
            silent_.push_back(std::move(connection));
            return;
        }
        std::string status = "200 OK";
        std::string extra;
        std::string content;
        if (path == "/hello") {
            if (method == "GET" || method == "HEAD") {
                content = "hello";
            } else {
                status = "405 Method Not Allowed";
                content = "only GET";
            }
        } else if (path == "/echo") {
            content =
                method + "\n" + headers["content-type"] + "\n" + headers["x-probe"] + "\n" + body;
        } else if (path == "/moved") {
            status = "302 Found";
            extra = "Location: /hello\r\n";
        } else {
            status = "404 Not Found";
        }
        // A HEAD answer declares the length of the content but leaves the content out, so "hello"
        // gives a length of 5 and no body.
        std::string response = "HTTP/1.1 " + status + "\r\n" + extra +
                               "Content-Length: " + std::to_string(content.size()) +
                               "\r\nConnection: close\r\n\r\n" + (method == "HEAD" ? "" : content);
        // MSG_NOSIGNAL makes sending to a client that has gone an error instead of a SIGPIPE,
        // which would end the test program.
        send(connection.get(), response.data(), response.size(), MSG_NOSIGNAL);
    }

    static void sendAll(int fd, const std::string& text) {
        send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    }

    static void readSlowly(int fd, std::size_t got, std::size_t length) {
        // A client that gave up does not hold the server up.
        timeval limit{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        std::vector<char> bite(64 * 1024);
        while (got < length) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // The limit set above makes this call fail after two seconds without data, which ends
            // the loop.
            ssize_t n = recv(fd, bite.data(), bite.size(), 0);
            if (n <= 0) {
                return;
            }
            got += static_cast<std::size_t>(n);
        }
        std::string content = std::to_string(got);
        sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(content.size()) +
                        "\r\nConnection: close\r\n\r\n" + content);
    }

    void answerSlowly(FileDescriptor connection, bool whole) {
        sendAll(connection.get(), std::string("HTTP/1.1 200 OK\r\nContent-Length: ") +
                                      (whole ? "12" : "100") + "\r\nConnection: close\r\n\r\n");
        // Twelve bytes take 12 x 150 ms = 1.8 s, longer than the one second the test allows,
        // though no single gap comes near it. The other case stops after five bytes, at 0.75 s.
        for (int sent = 0; sent < (whole ? 12 : 5); ++sent) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            sendAll(connection.get(), "x");
        }
        if (!whole) {
            // The connection has to stay open, so that the client sees a transfer that stalls and
            // not one that ends early.
            silent_.push_back(std::move(connection));
        }
    }

    FileDescriptor listener_;
    std::uint16_t port_ = 0;
    // Atomic because the test thread writes it while the server thread reads it.
    std::atomic<bool> stopping_ = false;
    // Only the server thread adds to this, and the destructor joins that thread before the member
    // goes away.
    std::vector<FileDescriptor> silent_;
    std::thread thread_;
};

class SoupHttpSessionTest : public ::testing::Test {
  protected:
    // Sends and waits; the completion must run exactly once and never inside send().
    std::optional<platform::HttpResponse> exchange(const platform::HttpRequest& request) {
        int completions = 0;
        bool sendReturned = false;
        bool completedInsideSend = false;
        std::optional<platform::HttpResponse> response;
        session.send(request, [&](std::optional<platform::HttpResponse> answer) {
            ++completions;
            // The flag is still false while send() is on the stack, so a completion called from
            // within it is caught here.
            completedInsideSend = !sendReturned;
            response = std::move(answer);
        });
        sendReturned = true;
        // Eight seconds is more than the longest time-out the tests ask for, so a completion that
        // never comes fails the count below instead of hanging the program.
        double deadline = queue.now() + 8.0;
        while (completions == 0 && queue.now() < deadline) {
            queue.runOnce(deadline);
        }
        // Turns the queue for another 50 ms after the completion, so that a second one would be
        // counted too.
        double settle = queue.now() + 0.05;
        while (queue.now() < settle) {
            queue.runOnce(settle);
        }
        EXPECT_EQ(completions, 1) << request.url;
        EXPECT_FALSE(completedInsideSend) << request.url;
        return response;
    }

    // Members are destroyed in reverse order: the session goes first, then the queue, and the
    // server last.
    LoopbackServer server;
    GlibMainQueue queue;
    SoupHttpSession session;
};

TEST_F(SoupHttpSessionTest, AnyHttpStatusComesBackAsAResponse) {
    struct Case {
        platform::HttpRequest request;
        int status;
        std::string body;
    } cases[] = {
        {{.method = "GET", .url = server.url("/hello")}, 200, "hello"},
        {{.method = "HEAD", .url = server.url("/hello"), .timeoutSeconds = 1}, 200, ""},
        {{.method = "POST", .url = server.url("/hello")}, 405, "only GET"},
        {{.method = "GET", .url = server.url("/moved")}, 200, "hello"},
        {{.method = "POST",
          .url = server.url("/echo"),
          .headers = {{"Content-Type", "application/json"}, {"X-Probe", "probe value"}},
          .body = R"({"roast":1})"},
         200,
         "POST\napplication/json\nprobe value\n{\"roast\":1}"},
    };
    // The HEAD row would run into its one-second time-out if the session waited for the five
    // declared bytes. The /moved row gives 200 only if the redirect is followed, over a second
    // connection, since the server closes each one after its answer.
    for (const auto& c : cases) {
        auto response = exchange(c.request);
        ASSERT_TRUE(response) << c.request.method << " " << c.request.url;
        EXPECT_EQ(response->status, c.status) << c.request.method << " " << c.request.url;
        EXPECT_EQ(response->body, c.body) << c.request.method << " " << c.request.url;
    }
}

TEST_F(SoupHttpSessionTest, TransportFailuresGiveNoResponse) {
    for (const auto& url : {"http://127.0.0.1:" + std::to_string(closedPort()) + "/",
                            std::string("not an address")}) {
        // The second address cannot be used at all, yet its failure too has to arrive through the
        // completion after send() has returned, as exchange() checks.
        EXPECT_EQ(exchange({.url = url, .timeoutSeconds = 5}), std::nullopt) << url;
    }
}

TEST_F(SoupHttpSessionTest, ServerThatNeverAnswersTimesOut) {
    double start = queue.now();
    EXPECT_EQ(exchange({.method = "HEAD", .url = server.url("/silent"), .timeoutSeconds = 1}),
              std::nullopt);
    double elapsed = queue.now() - start;
    // The lower bound sits a little under the one second asked for, to allow for clock
    // differences; the upper one stays below the eight seconds of exchange(), so its own deadline
    // cannot pass for a time-out.
    EXPECT_GE(elapsed, 0.9);
    EXPECT_LT(elapsed, 5.0);
}

// The time-out counts from the last byte that moved, so a long transfer on a slow link is not
// cut while it moves, and one that stops moving still ends.
TEST_F(SoupHttpSessionTest, TheTimeOutCountsFromTheLastByteSentOrReceived) {
    // About two seconds of sending at 64 KiB every 5 ms; what the kernel's buffers
    // take in at once drains well within the time-out.
    constexpr std::size_t size = std::size_t{24} * 1024 * 1024;
    char path[] = "/tmp/slow-body-XXXXXX";
    FileDescriptor file(mkstemp(path));
    ASSERT_TRUE(file.valid());
    // Extending the empty file gives it its full size as zeros without writing 24 MiB.
    ASSERT_EQ(ftruncate(file.get(), size), 0);
    struct Case {
        const char* name;
        platform::HttpRequest request;
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {"a large body sent slowly",
         {.method = "POST", .url = server.url("/slow-read"), .timeoutSeconds = 1, .bodyFile = path},
         std::to_string(size)},
        {"an answer that comes slowly",
         {.url = server.url("/trickle"), .timeoutSeconds = 1},
         std::string(12, 'x')},
        {"an answer that stops", {.url = server.url("/stall"), .timeoutSeconds = 1}, {}},
    };
    for (const auto& c : cases) {
        auto response = exchange(c.request);
        EXPECT_EQ(response.has_value(), c.answer.has_value()) << c.name;
        if (response && c.answer) {
            EXPECT_EQ(response->status, 200) << c.name;
            EXPECT_EQ(response->body, *c.answer) << c.name;
        }
    }
    unlink(path);
}

TEST_F(SoupHttpSessionTest, GoesStraightToTheServerWhateverTheEnvironmentsProxy) {
    // Nothing listens at the proxy's address, so a session that used it would get no response.
    std::string proxy = "http://127.0.0.1:" + std::to_string(closedPort());
    setenv("http_proxy", proxy.c_str(), 1);
    setenv("HTTP_PROXY", proxy.c_str(), 1);
    auto response = exchange({.url = server.url("/hello"), .timeoutSeconds = 5});
    // The variables are removed before the assertion, which leaves the test on failure and would
    // otherwise hand them on to later tests.
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
}

}  // namespace
}  // namespace hearthmill::gtk
