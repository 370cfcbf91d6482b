#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/AppDelegate.h"
#include "doubles/FakePlatform.h"
#include "doubles/FakeWebView.h"
#include "doubles/LoopbackListener.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GlibMainQueue.h"
#include "platform/gtk/LocalFolderContents.h"
#include "platform/gtk/SoupHttpSession.h"

namespace hearthmill::test {
namespace {

namespace fs = std::filesystem;
using gtk::FileDescriptor;

// What the test's server does with one request.
enum class Behaviour {
    saved,           // 200 {"saved": true}
    error500,        // 500
    dropUnanswered,  // reads the request, closes without an answer
    dropMidBody,     // sends the head of a 200 and part of its body, then closes
    hang,            // never answers
    hugeAnswer,      // 200 with 10 MB of body
    redirect,        // 302 to the root page, which answers 200
};

struct Received {
    std::string target;
    std::vector<std::string> headerNames;
    std::string contentType;
    std::string cookie;
    std::size_t bodyBytes = 0;
};

// An HTTP/1.1 server of the test's own on 127.0.0.1, one request per connection, following a
// script of behaviours (saved once the script is used up). Bodies are counted, not kept.
class UploadServer {
  public:
    UploadServer() {
        LoopbackListener listening = listenOnLoopback();
        listener_ = std::move(listening.socket);
        port_ = listening.port;
        thread_ = std::thread([this] { serve(); });
    }
    ~UploadServer() {
        stopping_ = true;
        thread_.join();
    }
    UploadServer(const UploadServer&) = delete;
    UploadServer& operator=(const UploadServer&) = delete;

    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    void script(std::initializer_list<Behaviour> behaviours) {
        std::lock_guard lock(mutex_);
        script_.insert(script_.end(), behaviours);
    }
    std::vector<Received> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // From now on a saved answer keeps its connection open for the next request.
    void keepConnections() { keepConnections_ = true; }
    int connections() const { return connections_; }

  private:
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
        while (readable(listener_.get())) {
            FileDescriptor connection(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (connection.valid()) {
                ++connections_;
                // A client that stopped reading must not hold the server up.
                timeval limit{2, 0};
                setsockopt(connection.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
                while (answer(connection.get()) && keepConnections_) {
                }
            }
        }
    }
    static std::string lower(std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), ::tolower);
        return text;
    }
    void send(int fd, const std::string& text) const {
        ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    }
    // True when the request was answered as saved.
    bool answer(int fd) {
        std::string data;
        char buffer[64 * 1024];
        std::size_t headEnd;
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            if (!readable(fd)) {
                return false;
            }
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return false;
            }
            data.append(buffer, static_cast<std::size_t>(n));
        }
        Received request;
        std::string head = data.substr(0, headEnd);
        std::size_t lineEnd = head.find("\r\n");
        std::string requestLine = head.substr(0, lineEnd);
        request.target = requestLine.substr(requestLine.find(' ') + 1);
        request.target = request.target.substr(0, request.target.rfind(' '));
        std::size_t contentLength = 0;
        for (std::size_t at = lineEnd + 2; at < head.size() && lineEnd != std::string::npos;) {
            std::size_t next = head.find("\r\n", at);
            std::string line = head.substr(at, next == std::string::npos ? next : next - at);
            std::size_t colon = line.find(':');
            std::string name = lower(line.substr(0, colon));
            std::string value = line.substr(colon + 2);
            request.headerNames.push_back(name);
            if (name == "content-type") {
                request.contentType = value;
            } else if (name == "cookie") {
                request.cookie = value;
            } else if (name == "content-length") {
                contentLength = std::stoul(value);
            }
            at = next == std::string::npos ? head.size() : next + 2;
        }
        request.bodyBytes = data.size() - headEnd - 4;
        while (request.bodyBytes < contentLength && readable(fd)) {
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                break;
            }
            request.bodyBytes += static_cast<std::size_t>(n);
        }
        Behaviour behaviour = Behaviour::saved;
        {
            std::lock_guard lock(mutex_);
            if (!script_.empty()) {
                behaviour = script_.front();
                script_.pop_front();
            }
            received_.push_back(request);
        }
        const std::string saved = R"({"saved": true})";
        switch (behaviour) {
            case Behaviour::saved:
                send(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                             std::to_string(saved.size()) +
                             (keepConnections_ ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n") +
                             saved);
                return true;
            case Behaviour::error500:
                send(fd, "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                break;
            case Behaviour::dropUnanswered:
                break;
            case Behaviour::redirect:
                send(fd,
                     "HTTP/1.1 302 Found\r\nLocation: /\r\nContent-Length: 0\r\n"
                     "Connection: close\r\n\r\n");
                break;
            case Behaviour::dropMidBody:
                send(fd,
                     "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n"
                     R"({"saved": tr)");
                break;
            case Behaviour::hang:
                while (readable(fd) && recv(fd, buffer, sizeof buffer, 0) > 0) {
                }
                break;
            case Behaviour::hugeAnswer: {
                std::size_t size = 10 * 1024 * 1024;
                send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) +
                             "\r\nConnection: close\r\n\r\n");
                std::string chunk(64 * 1024, 'x');
                for (std::size_t sent = 0; sent < size; sent += chunk.size()) {
                    if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) {
                        break;
                    }
                }
                break;
            }
        }
        return false;
    }

    FileDescriptor listener_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> keepConnections_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::deque<Behaviour> script_;
    std::vector<Received> received_;
    std::thread thread_;
};

// Counts the requests under way, so a test knows when a chain has ended.
class CountingSession : public platform::HttpSession {
  public:
    explicit CountingSession(platform::HttpSession& real) : real_(real) {}
    void send(const platform::HttpRequest& request,
              std::function<void(std::optional<platform::HttpResponse>)> completion) override {
        ++inFlight;
        real_.send(request, [this, completion = std::move(completion)](auto response) {
            --inFlight;
            ++ended;
            completion(std::move(response));
        });
    }
    int inFlight = 0;
    int ended = 0;

  private:
    platform::HttpSession& real_;
};

// The session cookie of the server, answered from the loop as WebKit's cookie manager would.
class LoopCookies : public platform::CookieStore {
  public:
    explicit LoopCookies(platform::MainQueue& queue) : queue_(queue) {}
    void getCookies(const std::string&,
                    std::function<void(std::vector<platform::Cookie>)> completion) override {
        ++asked;
        queue_.async([this, completion] {
            ++answered;
            completion({{"session", "abc", "127.0.0.1", "/"}, {"other", "x", "example.com", "/"}});
        });
    }
    platform::HeaderFields requestHeaderFields(
        const std::vector<platform::Cookie>& cookies) const override {
        std::string value;
        for (const auto& cookie : cookies) {
            value += (value.empty() ? "" : "; ") + cookie.name + "=" + cookie.value;
        }
        return {{"Cookie", value}};
    }

    int asked = 0;
    int answered = 0;

  private:
    platform::MainQueue& queue_;
};

// The real folder, its recordings dated by their modification times alone: a file's status
// change time is the moment the test wrote it, which no test can set.
class ModificationTimesOnly : public platform::FolderContents {
  public:
    std::optional<std::vector<platform::FolderEntry>> list(
        const std::string& folder) const override {
        auto entries = real_.list(folder);
        if (entries) {
            for (auto& entry : *entries) {
                entry.statusChanged.reset();
            }
        }
        ++listings;
        if (afterListing) {
            std::exchange(afterListing, nullptr)();
        }
        return entries;
    }
    // How often a run listed the folder, and what runs once after the next listing.
    mutable int listings = 0;
    mutable std::function<void()> afterListing;
    bool removeFileOrLink(const std::string& path) override { return real_.removeFileOrLink(path); }
    double currentTime() const override { return real_.currentTime(); }

  private:
    gtk::LocalFolderContents real_;
};

std::size_t peakResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            return std::stoul(line.substr(6));
        }
    }
    return 0;
}

class ArtisanUploadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/artisan-upload-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        fakes.artisan.preferences = "[General]\nautosavepath=" + folder.string() + "\n";
        fakes.defaults.strings["serverURL"] = server.url();
        startTime = g_get_real_time() / G_USEC_PER_SEC;
        delegate = std::make_shared<AppDelegate>(services);
        // Remote mode; the folder is not watched (the fake watching knows no folder), so only
        // the runs a test asks for happen.
        delegate->applicationDidFinishLaunching();
        ASSERT_NE(fakes.application.webView, nullptr);
        fakes.application.webView->cookies = &cookies;
    }
    void TearDown() override {
        delegate.reset();
        fs::remove_all(folder);
    }

    // A recording modified whole seconds before the test began; equal ages give equal times.
    void addRecording(const std::string& name, int secondsAgo, std::size_t size = 0) {
        fs::path path = folder / name;
        std::ofstream(path) << "recording " << name;
        if (size > 0) {
            fs::resize_file(path, size);
        }
        timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(startTime - secondsAgo), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        modified[name] = static_cast<double>(startTime - secondsAgo);
    }

    // One run, as the window coming to the front asks for it a second later, then the loop
    // until its chain has ended. afterListing runs once the run has listed the folder, before
    // the loop turns.
    void runOnce(const std::function<void()>& afterListing = [] {}) {
        int listed = contents.listings;
        contents.afterListing = afterListing;
        delegate->applicationDidBecomeActive();
        double deadline = queue.now() + 20;
        // The chain begins once the cookies arrived, and has ended when nothing is under way.
        while (queue.now() < deadline &&
               (contents.listings == listed || cookies.answered < cookies.asked ||
                counting.inFlight > 0 || fakes.defaults.flushesPending > 0)) {
            queue.runOnce(deadline);
        }
    }

    // One request straight to the session; its outcome, or none when the loop waited 10 s in
    // vain. afterSending runs once the request is on its way, before the loop turns.
    std::optional<std::optional<platform::HttpResponse>> outcomeOf(
        const platform::HttpRequest& request, const std::function<void()>& afterSending = [] {}) {
        std::optional<std::optional<platform::HttpResponse>> outcome;
        soup.send(request, [&](auto response) { outcome = std::move(response); });
        afterSending();
        double deadline = queue.now() + 10;
        while (!outcome && queue.now() < deadline) {
            queue.runOnce(deadline);
        }
        return outcome;
    }

    std::optional<double> mark() const {
        return fakes.defaults.number("uploadedUntil-" + server.url());
    }

    UploadServer server;
    FakePlatform fakes;
    gtk::GlibMainQueue queue;
    gtk::SoupHttpSession soup;
    CountingSession counting{soup};
    ModificationTimesOnly contents;
    platform::Platform services = fakes.withRealLoop(queue, counting, contents);
    LoopCookies cookies{queue};
    std::shared_ptr<AppDelegate> delegate;
    fs::path folder;
    std::map<std::string, double> modified;
    std::int64_t startTime = 0;
};

TEST_F(ArtisanUploadTest, AcrossFailingRunsEveryRecordingArrivesAndTheMarkWaitsForAnswers) {
    addRecording("r 0.alog", 100);
    addRecording("r 1.alog", 90);
    addRecording("r 2.alog", 80);
    addRecording("r 3.alog", 80);
    addRecording("r 4.alog", 70);
    struct Run {
        const char* name;
        std::initializer_list<Behaviour> script;
        std::vector<std::string> posted;
        std::optional<std::string> markAt;
    };
    const Run runs[] = {
        {"500 on the second", {Behaviour::saved, Behaviour::error500}, {"r 0", "r 1"}, "r 0"},
        {"connection dropped unanswered", {Behaviour::dropUnanswered}, {"r 1"}, "r 0"},
        {"redirected", {Behaviour::redirect}, {"r 1"}, "r 0"},
        {"answer cut mid-body", {Behaviour::dropMidBody}, {"r 1"}, "r 0"},
        {"500 inside a group of equal times",
         {Behaviour::saved, Behaviour::saved, Behaviour::error500},
         {"r 1", "r 2", "r 3"},
         "r 1"},
        {"all answered", {}, {"r 2", "r 3", "r 4"}, "r 4"},
        {"nothing left", {}, {}, "r 4"},
    };
    std::size_t seen = 0;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        server.script(run.script);
        runOnce();
        auto received = server.received();
        std::vector<std::string> posted;
        for (; seen < received.size(); ++seen) {
            const auto& request = received[seen];
            std::string name = request.target.substr(request.target.find("name=") + 5);
            posted.push_back(name.substr(0, name.find('.')).replace(1, 3, " "));
            EXPECT_EQ(request.target, "/inbox/upload?name=" + name);
            EXPECT_EQ(request.contentType, "application/octet-stream");
            EXPECT_EQ(request.cookie, "session=abc") << "only the server's own cookie";
            auto contentType =
                std::find(request.headerNames.begin(), request.headerNames.end(), "content-type");
            auto cookie =
                std::find(request.headerNames.begin(), request.headerNames.end(), "cookie");
            EXPECT_LT(contentType, cookie) << "Content-Type first, then the cookie";
        }
        // Recordings of equal times come in the folder's own order.
        std::sort(posted.begin(), posted.end());
        EXPECT_EQ(posted, run.posted);
        EXPECT_EQ(mark(), modified[std::string(*run.markAt) + ".alog"]);
    }
    for (const auto& request : server.received()) {
        EXPECT_TRUE(request.target.find("%20") != std::string::npos) << request.target;
    }
}

TEST_F(ArtisanUploadTest, AChainGoesOverOneConnectionWhenTheServerKeepsIt) {
    for (int index = 0; index < 5; ++index) {
        addRecording("k" + std::to_string(index) + ".alog", 100 - index);
    }
    server.keepConnections();
    runOnce();
    EXPECT_EQ(server.received().size(), 5u);
    EXPECT_EQ(server.connections(), 1) << "a connection of its own for every recording";
}

TEST_F(ArtisanUploadTest, ServerThatNeverAnswersEndsTheStepAtTheTimeOut) {
    addRecording("r.alog", 100);
    server.script({Behaviour::hang});
    auto outcome = outcomeOf({.method = "POST",
                              .url = server.url("/inbox/upload?name=r.alog"),
                              .timeoutSeconds = 1,
                              .bodyFile = (folder / "r.alog").string()});
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(*outcome);
}

TEST_F(ArtisanUploadTest, RecordingCutShortWhileSentEndsTheRequestAtOnce) {
    addRecording("r.alog", 100, 1024 * 1024);
    // The logger rewrote the file after the request began: the server would wait for the
    // declared length until the time-out.
    auto outcome = outcomeOf({.method = "POST",
                              .url = server.url("/inbox/upload?name=r.alog"),
                              .timeoutSeconds = 60,
                              .bodyFile = (folder / "r.alog").string()},
                             [&] { fs::resize_file(folder / "r.alog", 100); });
    ASSERT_TRUE(outcome) << "still waiting for an answer";
    EXPECT_FALSE(*outcome);
}

TEST_F(ArtisanUploadTest, ARecordingReplacedByALinkAfterTheListingSendsNothingOfTheTarget) {
    addRecording("r.alog", 100);
    std::ofstream(folder / "id_rsa") << "-----BEGIN OPENSSH PRIVATE KEY-----";
    runOnce([&] {
        fs::remove(folder / "r.alog");
        fs::create_symlink(folder / "id_rsa", folder / "r.alog");
    });
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].bodyBytes, 0u);
}

TEST_F(ArtisanUploadTest, HugeAnswerIsCutAndCountsAsNotSaved) {
    server.script({Behaviour::hugeAnswer});
    auto outcome = outcomeOf({.method = "POST",
                              .url = server.url("/inbox/upload?name=r.alog"),
                              .bodyFile = (folder / "missing.alog").string(),
                              .maxResponseBytes = 64 * 1024});
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_EQ((*outcome)->status, 200);
    EXPECT_EQ((*outcome)->body.size(), 64u * 1024);
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].bodyBytes, 0u) << "a file that cannot be read: no body";
}

TEST_F(ArtisanUploadTest, LargeRecordingIsStreamedWithoutBeingHeldInMemory) {
    constexpr std::size_t size = 200u * 1024 * 1024;
    addRecording("large.alog", 100, size);
    {
        // The peak so far is forgotten, so what follows is measured alone.
        std::ofstream("/proc/self/clear_refs") << "5";
    }
    std::size_t before = peakResidentKilobytes();
    runOnce();
    std::size_t after = peakResidentKilobytes();
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].bodyBytes, size);
    EXPECT_EQ(mark(), modified["large.alog"]);
    // AddressSanitizer keeps freed blocks in quarantine for a while: a body held whole would
    // still show, but the flat cost of the chunks is larger.
#if defined(__SANITIZE_ADDRESS__)
    constexpr std::size_t allowedGrowthKilobytes = 80u * 1024;
#else
    constexpr std::size_t allowedGrowthKilobytes = 20u * 1024;
#endif
    EXPECT_LT(after - before, allowedGrowthKilobytes)
        << "peak resident memory grew by " << after - before << " kB for a " << size / 1024
        << " kB recording";
}

}  // namespace
}  // namespace hearthmill::test
