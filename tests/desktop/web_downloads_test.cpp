// Downloads in the real engine: only a response the main view's delegate turned into a download
// is written, into the folder the delegate names, and one too large stops; every other download
// of the web context (links with a download attribute, the off-screen print view's) is cancelled
// before a byte is written anywhere.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/DesktopLoop.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/WebKitOffscreenView.h"
#include "platform/gtk/WebKitWebViewHost.h"

namespace hearthmill::test {
namespace {

namespace fs = std::filesystem;

// A limit of 1,048,576 bytes, inclusive. Sixteen pieces of 64 KiB reach it exactly and may still
// go on; the endless profile passes it with the seventeenth.
constexpr std::uint64_t sizeLimit = std::uint64_t{1024} * 1024;

// Plays the embedder's part: it decides on each response and answers for destinations, and keeps
// what it was told in the order it came. The lists only grow unless a test clears them, so a test
// that loads twice sees the entries of both loads.
struct Recorder : platform::DownloadDelegate {
    platform::ResponsePolicy decidePolicyForNavigationResponse(
        platform::WebView&, const platform::NavigationResponse& response) override {
        responses.push_back(response);
        // An ordinary file is saved only from the main frame, while a profile is saved from a
        // sub-frame too. So /profiles/frame.alog in the iframe becomes a download although
        // mainFrame is false there, and the text/html page around it is allowed.
        bool toSave = response.mainFrame && (response.attachment || !response.showable);
        return response.mimeType == "application/x-artisan-profile" || toSave
                   ? platform::ResponsePolicy::download
                   : platform::ResponsePolicy::allow;
    }
    // The suggested name is recorded before any answer is given, so destinations also counts the
    // downloads whose answer is held back or later refused.
    void decideDestination(platform::WebView&, std::uint64_t, const std::string& suggested,
                           std::function<void(const std::optional<std::string>&)> answer) override {
        destinations.push_back(suggested);
        if (holdAnswers) {
            // Moving the callback into the list keeps it callable after this method has returned,
            // which is what lets a test answer much later.
            heldAnswers.push_back(std::move(answer));
        } else {
            answer((targets / suggested).string());
        }
    }
    bool downloadMayContinue(platform::WebView&, std::uint64_t, std::uint64_t received,
                             std::optional<std::uint64_t> declared) override {
        // A length that was not declared counts as 0, so such a download is judged by the received
        // bytes alone. A declared 2,000,000,000 fails the second half whatever has been received.
        return received <= sizeLimit && declared.value_or(0) <= sizeLimit;
    }
    void downloadDidFinish(platform::WebView&, std::uint64_t response,
                           const std::optional<std::string>& path) override {
        // A missing path is stored as an empty string, which cannot equal any of the full paths
        // the tests expect.
        finished.emplace_back(response, path.value_or(""));
    }
    void downloadDidFail(platform::WebView&, std::uint64_t response,
                         const platform::DownloadFailure& failure) override {
        failed.emplace_back(response, failure);
    }
    // The first profile response of the main frame, or of a sub-frame.
    const platform::NavigationResponse* profileResponse(bool mainFrame) const {
        for (const auto& response : responses) {
            if (response.mimeType == "application/x-artisan-profile" &&
                response.mainFrame == mainFrame) {
                // The pointer leads into the vector, so it holds only until another response is
                // recorded. Tests take it once their loads are done.
                return &response;
            }
        }
        return nullptr;
    }

    // Set by the fixture before anything loads; every destination answered at once lies in it.
    fs::path targets;
    // Destinations are answered later, by the test, as a user answers a save dialog.
    bool holdAnswers = false;
    // In the order the places were asked for, so index 0 belongs to the first download. Calling
    // one with a path names the place, calling it with nullopt refuses the download.
    std::vector<std::function<void(const std::optional<std::string>&)>> heldAnswers;
    std::vector<platform::NavigationResponse> responses;
    std::vector<std::string> destinations;
    // The number is the id of the navigation response the download came from, so an entry can be
    // matched with one in responses.
    std::vector<std::pair<std::uint64_t, std::string>> finished;
    std::vector<std::pair<std::uint64_t, platform::DownloadFailure>> failed;
};

// Every download the engine starts in the context, and whether it has ended.
struct StartedDownloads {
    // GLib hands the connected pointer back as the last argument. It is a plain pointer, so the
    // struct must stay where it is for as long as the handler is connected.
    static void onStarted(WebKitWebContext*, WebKitDownload* download, StartedDownloads* self) {
        // The added reference keeps the download object alive after the engine has dropped its
        // own, so a test can still ask for its destination at the end.
        self->started.emplace_back(WEBKIT_DOWNLOAD(g_object_ref(download)));
        // WebKit emits "finished" after a failure or a cancellation as well, so this one signal
        // counts every way a download can end.
        g_signal_connect(download, "finished",
                         G_CALLBACK(+[](WebKitDownload*, int* ended) { ++*ended; }), &self->ended);
    }
    std::vector<gtk::GObjectPtr<WebKitDownload>> started;
    int ended = 0;
};

// Served as the body of both profiles and compared with the saved file afterwards.
const char* const profile = "{'title': 'Ethiopia Light'}";

// The page the off-screen view prints: it clicks download links of every kind at once.
constexpr const char* printPage = R"HTML(<!DOCTYPE html><body><script>
function click(href, name) {
  var a = document.createElement('a');
  a.href = href; a.download = name; document.body.appendChild(a); a.click();
}
// One at a time: a frame's next navigation would call off the one before.
var links = [['/notes.txt', 'notes.txt'],
             ['data:application/x-desktop,[Desktop Entry]', 'evil.desktop'],
             ['/notes.txt', '../escape.txt'],
             [URL.createObjectURL(new Blob([new Uint8Array(2 * 1024 * 1024)])), 'big.bin']];
links.forEach(function (link, i) { setTimeout(function () { click(link[0], link[1]); }, 300 * i); });
</script></body>)HTML";

// The main view's page: a download link the response decision never sees, a frame whose
// document is a profile, and (by the test) a profile load of the main frame.
constexpr const char* mainPage = R"HTML(<!DOCTYPE html><body>
<a id="link" href="/notes.txt" download="notes.txt">notes</a>
<iframe src="/profiles/frame.alog"></iframe>
<script>document.getElementById('link').click();</script></body>)HTML";

// Answers 200 with a whole body. Without a file name no Content-Disposition is sent, so the
// response is no attachment and only its type can make it a download.
void answer(SoupServerMessage* message, const char* type, const std::string& body,
            const char* fileName = nullptr) {
    soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
    auto* headers = soup_server_message_get_response_headers(message);
    if (fileName) {
        std::string disposition = std::string("attachment; filename=\"") + fileName + "\"";
        soup_message_headers_replace(headers, "Content-Disposition", disposition.c_str());
    }
    // The body is copied because callers pass literals: the std::string made from one is gone when
    // this function returns, before libsoup writes the response.
    soup_server_message_set_response(message, type, SOUP_MEMORY_COPY, body.data(), body.size());
}

// An endless profile: one more piece of 64 KiB each time the last one is written.
void writeEndlessPiece(SoupServerMessage* message) {
    // Static because libsoup is told below not to copy the bytes: they have to outlive every
    // message that still refers to them.
    static const std::string piece(std::size_t{64} * 1024, 'x');
    soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_STATIC,
                             piece.data(), piece.size());
}

// Routes on the exact path, and anything unknown gets a 404. The types, file names and lengths
// chosen here decide which branch of the recorder's response decision each load takes.
void serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer) {
    std::string route = path;
    if (route == "/print") {
        answer(message, "text/html", printPage);
    } else if (route == "/main") {
        answer(message, "text/html", mainPage);
    } else if (route == "/moved") {
        // The client then asks for /profiles/main.alog itself, so the profile comes from a second
        // request and not from the address the test loaded.
        soup_server_message_set_redirect(message, SOUP_STATUS_FOUND, "/profiles/main.alog");
    } else if (route == "/files/notes.csv") {
        // The file name makes this an attachment, which is enough for it to be saved, whether or
        // not the engine could show the type.
        answer(message, "text/csv", "origin,weight\n", "notes.csv");
    } else if (route == "/files/beans.zip") {
        // Sent without a file name: this one is to be saved because the engine cannot show it, not
        // because it is an attachment.
        answer(message, "application/zip", "PK not really");
    } else if (route == "/notes.txt") {
        // Differs from both of the user's own notes.txt files, so an overwrite would show in their
        // contents.
        answer(message, "text/plain", "not yours");
    } else if (route == "/profiles/frame.alog" || route == "/profiles/main.alog") {
        // The body is the same for both, so the file name is what tells the frame's download from
        // the main frame's.
        answer(message, "application/x-artisan-profile", profile,
               route == "/profiles/main.alog" ? "main.alog" : "frame.alog");
    } else if (route == "/profiles/declared.alog") {
        // Declares two gigabytes.
        soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
        auto* headers = soup_server_message_get_response_headers(message);
        soup_message_headers_set_content_type(headers, "application/x-artisan-profile", nullptr);
        // Far above the limit of 1,048,576, so the declared length alone is enough to stop the
        // download.
        soup_message_headers_set_content_length(headers, 2'000'000'000);
        soup_message_headers_replace(headers, "Content-Disposition",
                                     "attachment; filename=\"declared.alog\"");
        // Enough for the engine to look at the type, then nothing more.
        writeEndlessPiece(message);
    } else if (route == "/profiles/endless.alog") {
        soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
        auto* headers = soup_server_message_get_response_headers(message);
        // A chunked response carries no length. The delegate gets no declared size, and only the
        // count of received bytes can end the download.
        soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
        soup_message_headers_set_content_type(headers, "application/x-artisan-profile", nullptr);
        soup_message_headers_replace(headers, "Content-Disposition",
                                     "attachment; filename=\"endless.alog\"");
        writeEndlessPiece(message);
        // The first piece has to be appended by hand, since "wrote-chunk" comes only after a chunk
        // has gone out. From then on each written piece appends the next, and the body is never
        // marked complete, so only the client can end it.
        g_signal_connect(message, "wrote-chunk", G_CALLBACK(writeEndlessPiece), nullptr);
    } else {
        soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
    }
}

std::string contents(const fs::path& file) {
    // A file that does not exist reads as an empty string, so a comparison with the expected text
    // fails instead of throwing.
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files below a folder whose names any of the downloads could have given.
std::vector<std::string> strayFiles(const fs::path& folder, const fs::path& except) {
    std::vector<std::string> found;
    std::error_code error;
    // With the error code given, a folder that cannot be opened yields the end iterator and the
    // walk stops without an exception.
    for (auto it = fs::recursive_directory_iterator(folder, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        // Besides the names the pages give, this looks for .wkdownload, the ending WebKitGTK puts
        // on a file it is still writing, so a partial download counts as well.
        bool downloadName = name == "notes.txt" || name == "evil.desktop" || name == "escape.txt" ||
                            name == "big.bin" || name.ends_with(".alog") ||
                            name.ends_with(".wkdownload");
        // Compared as text from the start of the path: a file counts as excepted when its full
        // path begins with that of the excepted folder.
        if (downloadName && !it->path().string().starts_with(except.string())) {
            found.push_back(it->path().string());
        }
    }
    return found;
}

class WebDownloadsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("HEARTHMILL_WEB_EXTENSIONS_DIR", HEARTHMILL_WEB_EXTENSIONS_DIR, 1);
        initGtkOnce();
        home = g_get_home_dir();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = home / ("downloads-test-" + std::to_string(getpid()));
        recorder.targets = folder / "targets";
        fs::create_directories(recorder.targets);
        // The user's own files of the names a page gives its downloads.
        fs::create_directories(home / "Downloads");
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // any page loads.
        std::ofstream(home / "notes.txt") << "mine";
        std::ofstream(home / "Downloads" / "notes.txt") << "mine too";

        server.reset(soup_server_new(nullptr, nullptr));
        // Without a path the handler gets every request, and the routing is left to serve().
        soup_server_add_handler(server.get(), nullptr, serve, nullptr, nullptr);
        // Port 0 lets the system pick a free one, so the real port has to be read back from the
        // server's address below.
        ASSERT_TRUE(
            soup_server_listen_local(server.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr));
        GSList* uris = soup_server_get_uris(server.get());
        base = "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

        // Data and cache go below the test's folder, so they start empty and are removed with it.
        host = std::make_unique<gtk::WebKitWebViewHost>(platform::WebViewConfiguration{},
                                                        folder / "data", folder / "cache");
        window = gtk_offscreen_window_new();
        gtk_widget_set_size_request(host->widget(), 800, 600);
        gtk_container_add(GTK_CONTAINER(window), host->widget());
        gtk_widget_show_all(window);
        // Only the download delegate is set.
        host->setDelegates({.download = &recorder});
        context = webkit_web_view_get_context(WEBKIT_WEB_VIEW(host->widget()));
        // Connected to the context and not to one view, so it also sees the downloads of an
        // off-screen view made with the same context. It has to be in place before the first load.
        g_signal_connect(context, "download-started", G_CALLBACK(StartedDownloads::onStarted),
                         &started);
    }
    void TearDown() override {
        // Done first: the context is borrowed from the host's view, so it is used before the host
        // goes.
        g_signal_handlers_disconnect_by_data(context, &started);
        gtk_widget_destroy(window);
        host.reset();
        server.reset();
        // What a failed test let through must not fail the next one as well.
        for (const auto& stray : strayFiles(home, folder)) {
            fs::remove(stray);
        }
        fs::remove_all(folder);
        fs::remove_all(home / "Downloads");
    }

    // Waits until every download the engine started has ended.
    bool allEnded(std::size_t atLeast) {
        // The minimum keeps this from being true before anything began, when 0 of 0 have ended.
        // Both numbers are read anew each time, so a download that starts late is waited for too.
        return runUntil([&] {
            return started.started.size() >= atLeast &&
                   started.ended >= int(started.started.size());
        });
    }

    void expectNothingWrittenOutsideTargets() {
        EXPECT_EQ(contents(home / "notes.txt"), "mine");
        EXPECT_EQ(contents(home / "Downloads" / "notes.txt"), "mine too");
        // Only the targets are excepted, so the view's data and cache folders are searched as
        // well.
        std::vector<std::string> stray = strayFiles(home, recorder.targets);
        // The two files planted by SetUp bear a download's name and are expected to be found.
        // Their contents were checked above, so here they are only taken off the list.
        std::erase(stray, (home / "notes.txt").string());
        std::erase(stray, (home / "Downloads" / "notes.txt").string());
        EXPECT_EQ(stray, std::vector<std::string>{});
    }

    fs::path home;
    fs::path folder;
    Recorder recorder;
    gtk::GObjectPtr<SoupServer> server;
    std::string base;
    std::unique_ptr<gtk::WebKitWebViewHost> host;
    GtkWidget* window = nullptr;
    WebKitWebContext* context = nullptr;
    StartedDownloads started;
};

// Lets every navigation through, as a print loader whose own gate failed would.
struct AnyNavigation : platform::NavigationDelegate {
    platform::NavigationPolicy decidePolicyForNavigationAction(
        platform::WebView&, const platform::NavigationAction&) override {
        return platform::NavigationPolicy::allow;
    }
    void didFinishNavigation(platform::WebView&) override {}
    void didFailNavigation(platform::WebView&, const platform::LoadError&) override {}
};

TEST_F(WebDownloadsTest, DownloadsOfTheOffScreenViewAreCancelledBeforeTheyWrite) {
    // Shares the main view's context, so its downloads raise the same "download-started" signal
    // the fixture listens to.
    gtk::WebKitOffscreenView offscreen(context, 234, 110);
    AnyNavigation anyNavigation;
    // The recorder is set here as well, so the empty lists at the end mean that it was not called,
    // not that nobody was listening.
    offscreen.setDelegates({.navigation = &anyNavigation, .download = &recorder});
    offscreen.load(base + "/print", 60);
    // Four is the number of links on the print page. They are clicked 300 ms apart, the last at
    // 900 ms, so the count must be waited for.
    ASSERT_TRUE(allEnded(4)) << started.started.size() << " downloads started, " << started.ended
                             << " ended";
    for (const auto& download : started.started) {
        // A null destination shows that the download ended before it was given any place to write.
        EXPECT_EQ(webkit_download_get_destination(download.get()), nullptr);
    }
    expectNothingWrittenOutsideTargets();
    EXPECT_TRUE(recorder.destinations.empty());
    EXPECT_TRUE(recorder.finished.empty());
    EXPECT_TRUE(recorder.failed.empty()) << "the delegate hears of none of them";
}

TEST_F(WebDownloadsTest, OnlyTheResponsesTurnedIntoDownloadsAreSavedAndEachNamesItsFrame) {
    host->load(base + "/main", 60);
    // Waits for the frame's profile before the next load, which would otherwise replace the page
    // and its frame. It also fixes the order of the two finished entries.
    ASSERT_TRUE(runUntil([&] { return recorder.finished.size() == 1; }));
    // A profile reached through a redirect is still the one the response decision asked for.
    host->load(base + "/moved", 60);
    ASSERT_TRUE(runUntil([&] { return recorder.finished.size() == 2; }));
    ASSERT_TRUE(allEnded(3)) << "the link's download, the frame's and the main frame's";

    const auto* inFrame = recorder.profileResponse(false);
    const auto* inMain = recorder.profileResponse(true);
    ASSERT_TRUE(inFrame && inMain);
    // Compares ids and paths together: each saved file must name the response of its own frame,
    // and the order is that of the two loads.
    EXPECT_EQ(recorder.finished, (std::vector<std::pair<std::uint64_t, std::string>>{
                                     {inFrame->id, (recorder.targets / "frame.alog").string()},
                                     {inMain->id, (recorder.targets / "main.alog").string()}}));
    EXPECT_EQ(contents(recorder.targets / "main.alog"), profile);
    EXPECT_EQ(recorder.destinations, (std::vector<std::string>{"frame.alog", "main.alog"}))
        << "the link's download was never given a place";
    EXPECT_TRUE(recorder.failed.empty());
    expectNothingWrittenOutsideTargets();
}

TEST_F(WebDownloadsTest, ProfilesTooLargeStopAndLeaveNothing) {
    for (const char* name : {"declared", "endless"}) {
        SCOPED_TRACE(name);
        // Cleared so the second round waits for its own failure. The other lists are kept, so the
        // checks after the loop cover both rounds.
        recorder.failed.clear();
        host->load(base + "/profiles/" + name + ".alog", 60);
        ASSERT_TRUE(runUntil([&] { return !recorder.failed.empty(); }, 60))
            << recorder.responses.size() << " responses, " << started.started.size()
            << " downloads, " << recorder.destinations.size() << " destinations";
        EXPECT_TRUE(recorder.failed[0].second.tooLarge);
        EXPECT_TRUE(recorder.finished.empty());
    }
    // Two loads but only one name: the endless profile shows nothing of its size at first, so it
    // gets a destination and is stopped while it is being written.
    EXPECT_EQ(recorder.destinations, std::vector<std::string>{"endless.alog"})
        << "a declared length too large stops it before it has a place";
    ASSERT_TRUE(allEnded(2));
    EXPECT_TRUE(fs::is_empty(recorder.targets)) << "no partial file";
    expectNothingWrittenOutsideTargets();
}

TEST_F(WebDownloadsTest, AFileToSaveWaitsForItsPlaceAndARefusedOneEndsUntold) {
    recorder.holdAnswers = true;
    host->load(base + "/files/notes.csv", 60);
    ASSERT_TRUE(runUntil([&] { return recorder.heldAnswers.size() == 1; }));
    EXPECT_TRUE(recorder.responses.back().attachment);
    // Nothing is written while the place is not known, however long that takes.
    runUntil([] { return false; }, 0.5);
    EXPECT_TRUE(fs::is_empty(recorder.targets));
    EXPECT_TRUE(recorder.finished.empty() && recorder.failed.empty());
    // The name differs from the suggested notes.csv, so the file found below shows that the answer
    // decides.
    recorder.heldAnswers[0]((recorder.targets / "chosen.csv").string());
    ASSERT_TRUE(runUntil([&] { return !recorder.finished.empty(); }));
    EXPECT_EQ(contents(recorder.targets / "chosen.csv"), "origin,weight\n");

    host->load(base + "/files/beans.zip", 60);
    ASSERT_TRUE(runUntil([&] { return recorder.heldAnswers.size() == 2; }));
    // Neither an attachment nor showable: the second reason for saving in the recorder's decision,
    // where the CSV file took the first.
    EXPECT_FALSE(recorder.responses.back().attachment);
    EXPECT_FALSE(recorder.responses.back().showable);
    // An empty answer is the refusal, as when a user closes the save dialog.
    recorder.heldAnswers[1](std::nullopt);
    ASSERT_TRUE(allEnded(2));
    // The one entry is still that of the CSV file; the refused download is reported neither as
    // finished nor as failed.
    EXPECT_EQ(recorder.finished.size(), 1u);
    EXPECT_TRUE(recorder.failed.empty()) << "a refusal is no failure";
    // Lists the whole folder, so a partial file of the refused download would be noticed under any
    // name.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(recorder.targets), {}),
              std::vector<fs::path>{recorder.targets / "chosen.csv"});
}

}  // namespace
}  // namespace hearthmill::test
