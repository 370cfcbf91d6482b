/*
 * Sends the shell the script messages a page would send and checks what is printed, loaded off
 * screen or told to the page. A request runs from the message through image decoding or an
 * off-screen load to a print job; when an image job ends, its outcome comes back as a script run
 * in a frame. The fakes write to one log, which tests clear before the part they measure. Decoded
 * images and time-outs arrive when a test moves the fake queue on, so a request can be stopped
 * halfway.
 */
#include <glib.h>

#include "doubles/FakeNavigationAction.h"
#include "doubles/ShellTest.h"
#include "print/Paper.h"
#include "print/PrintLoader.h"
#include "print/PrintSettingsTable.h"

namespace hearthmill::test {
namespace {

using nlohmann::json;
using platform::Pagination;

// g_base64_encode returns memory the caller owns; g_autofree releases it on return, after the
// std::string has copied the text. Passing the size keeps zero bytes, which the GIF sample with
// its 40 zeros needs.
std::string base64(const std::string& bytes) {
    g_autofree char* text =
        g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    return text;
}

// The tag given to pngFile is the name the print log shows, so "print.images IMG2" tells which
// picture was printed.
const std::string img1 = base64(pngFile("IMG1"));
const std::string img2 = base64(pngFile("IMG2"));
const std::string img3 = base64(pngFile("IMG3"));
constexpr const char* server = "http://127.0.0.1:8123/labels";
constexpr const char* serverOrigin = "http://127.0.0.1:8123";
// Divisible by 4, so that as many "A"s are well-formed Base64.
const std::size_t tenMegabytes = 10'000'000;

platform::ScriptFrame mainFrame() {
    return {.id = 1, .isMainFrame = true, .url = server, .origin = serverOrigin};
}
// Id 7 differs from the main frame's 1, so the log shows which of them was told an outcome. As the
// origin defaults to the server's, a case that passes just an address, even another host's, tests
// the address alone.
platform::ScriptFrame subFrame(std::optional<std::string> url,
                               std::optional<std::string> origin = serverOrigin) {
    return {.id = 7, .isMainFrame = false, .url = std::move(url), .origin = std::move(origin)};
}
// A main frame of the server under another id, to tell apart which frame is told an outcome.
platform::ScriptFrame mainFrameNumbered(std::uint64_t id) {
    platform::ScriptFrame frame = mainFrame();
    frame.id = id;
    return frame;
}

class PrintRequestTest : public ShellTest {
  protected:
    // The responder is set before the launch so that the launch gets its answers. A failed ASSERT
    // here makes GoogleTest skip the test body, so tests can count on the server's page being
    // shown. Clearing the log last drops the lines of the launch.
    void SetUp() override {
        // The local server's pages are shown.
        fake.http.responder = [](const platform::HttpRequest&) {
            return FakeHttpAnswer::status(200);
        };
        launchLocal();
        fake.queue.runReady();
        ASSERT_EQ(webView().url(), std::string(serverOrigin) + "/");
        fake.log.clear();
    }

    // Posts the message and lets the decoding of its images come back.
    void post(const std::string& name, json body, platform::ScriptFrame frame) {
        // runReady below also completes any pending decoding. A test that must act while images
        // are still being decoded calls didReceiveScriptMessage itself instead.
        app().didReceiveScriptMessage({.name = name,
                                       .body = std::move(body),
                                       .frame = std::move(frame),
                                       .webView = &webView()});
        fake.queue.runReady();
    }

    // Lets a page still loading off screen reach its time-out, so that the next request is
    // taken.
    void letLoadsEnd() { fake.queue.advance(PrintLoader::timeoutSeconds); }

    // A label job of an earlier request whose print dialog is still up. When it ends, the
    // frame told is the one the latest taken request came from.
    void holdOpenLabelJob() {
        // Needs dialogOpen to be false and no image job left open, or the count of 1 fails. That
        // ASSERT leaves this helper but does not stop the calling test. Clearing the scripts makes
        // toldFrames list just the outcomes that follow.
        post("print", {{"paper", "62x29"}, {"png", img1}}, mainFrameNumbered(heldFrame));
        ASSERT_EQ(fake.printSystem.openImageJobs(), 1u);
        webView().scripts.clear();
    }
    // Differs from the ids 1, 7, 101 and 107 of the other frames, so finding it in toldFrames
    // means that no later request took over as the one to be told.
    static constexpr std::uint64_t heldFrame = 42;

    void finishOpenImageJobs() {
        while (fake.printSystem.openImageJobs() > 0) {
            fake.printSystem.finishImageJob(false);
        }
    }

    // The frames the outcome script ran in.
    std::vector<std::uint64_t> toldFrames() const {
        std::vector<std::uint64_t> frames;
        for (const auto& [script, frame] : fake.application.webView->scripts) {
            frames.push_back(frame);
        }
        return frames;
    }

    // What was printed, loaded and told the page; not the decoding on the way.
    std::vector<std::string> printEvents() const {
        // The "print.decode" lines share the "print." prefix and so have to be taken out
        // afterwards. Tests about the decoder read the log directly.
        auto events =
            fake.log.startingWith({"print.", "webView.evaluate", "notifications.", "badge"});
        std::erase_if(events, [](const std::string& e) { return e.starts_with("print.decode"); });
        return events;
    }

    // Finishes the load of the newest off-screen view as the engine would.
    void finishOffscreenLoad() {
        // Needs at least one off-screen view, as back() on an empty container is undefined. The
        // call to the navigation delegate is what makes the loader print the page and let its view
        // go.
        FakeWebView* view = fake.printSystem.offscreenViews.back().view;
        view->delegates.navigation->didFinishNavigation(*view);
    }
};

// With a readable paper, a "pngs" list made up of texts settles the request even when it is empty
// or gives no image; "png" is then not tried. A list holding anything else, such as a 3, is passed
// over for "png". Without a usable image, an absolute address on the server is loaded at label
// size; failing that, the main frame prints the whole page. A sub-frame gets its own address
// loaded, or nothing if that is not the server's.
TEST_F(PrintRequestTest, TriesSheetOneLabelPageAtLabelSizeAndWholePageInThatOrder) {
    using Events = std::vector<std::string>;
    // The expected 234.33x109.61 is the label at 96 units to the inch: 62 / 25.4 * 96 = 234.33 and
    // 29 / 25.4 * 96 = 109.61. "@@@@" is not Base64, whereas base64("GIF") is the well-formed
    // "R0lG" and falls for its content. The 10 MB of "A" decode to 10,000,000 / 4 * 3 = 7,500,000
    // zero bytes, which do not begin like a PNG file.
    const struct {
        const char* what;
        std::string name;
        json body;
        platform::ScriptFrame frame;
        Events events;
    } cases[] = {
        {"sheet of three",
         "print",
         {{"paper", "62x29"}, {"pngs", {img1, img2, img3}}},
         mainFrame(),
         {"print.images IMG1,IMG2,IMG3"}},
        {"sheet, first not Base64",
         "print",
         {{"paper", "62x29"}, {"pngs", {"@@@@", img2}}, {"png", img1}},
         mainFrame(),
         {"print.images IMG2"}},
        {"empty sheet ends the request",
         "print",
         {{"paper", "62x29"}, {"pngs", json::array()}, {"png", img1}},
         mainFrame(),
         {}},
        {"sheet of failures ends it",
         "print",
         {{"paper", "62x29"},
          {"pngs", {"@@@@", base64("GIF"), base64(pngFile("corrupt"))}},
          {"png", img1}},
         mainFrame(),
         {}},
        {"sheet not all texts: one label",
         "print",
         {{"paper", "62x29"}, {"pngs", json::array({img1, 3})}, {"png", img2}},
         mainFrame(),
         {"print.images IMG2"}},
        {"nested sheet: one label",
         "print",
         {{"paper", "62x29"}, {"pngs", json::array({json::array({img1})})}, {"png", img2}},
         mainFrame(),
         {"print.images IMG2"}},
        {"one label from a data URL",
         "print",
         {{"paper", "62x29"}, {"png", "data:image/png;base64," + img1}},
         mainFrame(),
         {"print.images IMG1"}},
        {"sheet without paper: whole page",
         "print",
         {{"pngs", {img1}}},
         mainFrame(),
         {"print.page"}},
        {"paper with spaces: whole page",
         "print",
         {{"paper", "62 x 29"}, {"png", img1}},
         mainFrame(),
         {"print.page"}},
        {"paper as a number: whole page",
         "print",
         {{"paper", 62}, {"png", img1}},
         mainFrame(),
         {"print.page"}},
        {"line break in png: page at label size",
         "print",
         {{"paper", "62x29"}, {"png", img1.substr(0, 4) + "\n" + img1.substr(4)}, {"url", server}},
         mainFrame(),
         {"print.offscreen 234.33x109.61"}},
        {"url on another host: whole page",
         "print",
         {{"paper", "62x29"}, {"url", "http://evil.test:8123/labels"}},
         mainFrame(),
         {"print.page"}},
        {"url that reads but cannot be printed back: whole page",
         "print",
         {{"paper", "62x29"}, {"url", "http:/..//x"}},
         mainFrame(),
         {"print.page"}},
        {"sub-frame whose address cannot be printed back",
         "print",
         {{"paper", "62x29"}, {"url", "http:/..//x"}},
         subFrame("t:/.//x"),
         {}},
        {"relative url: whole page",
         "print",
         {{"paper", "62x29"}, {"url", "/labels"}},
         mainFrame(),
         {"print.page"}},
        {"bare text body from the main frame", "print", "62x29", mainFrame(), {"print.page"}},
        {"null body from the main frame", "print", nullptr, mainFrame(), {"print.page"}},
        {"sub-frame of the server: loaded at 900 x 1200",
         "print",
         {{"paper", ""}},
         subFrame("http://127.0.0.1:8123/frame"),
         {"print.offscreen 900.00x1200.00"}},
        {"sub-frame on another host",
         "print",
         {{"paper", ""}},
         subFrame("http://evil.test/frame"),
         {}},
        {"sub-frame without an address", "print", {{"paper", ""}}, subFrame(std::nullopt), {}},
        {"sub-frame about:blank", "print", {{"paper", ""}}, subFrame("about:blank"), {}},
        {"10 MB texts: whole page",
         "print",
         {{"paper", std::string(tenMegabytes, '6') + "x29"},
          {"png", std::string(tenMegabytes, 'A') + "!"}},
         mainFrame(),
         {"print.page"}},
        {"10 MB image text that is no image: whole page",
         "print",
         {{"paper", "62x29"}, {"png", std::string(tenMegabytes, 'A')}},
         mainFrame(),
         {"print.page"}},
        {"another channel", "printer", {{"paper", "62x29"}, {"png", img1}}, mainFrame(), {}},
        {"notify from a sub-frame", "notify", {{"title", "Roast done"}}, subFrame(server), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before the old load times out, not after, so that a page printed by a load that
        // merely timed out would show up as an extra event.
        fake.log.clear();
        // Each case on its own: no page still loading from the one before.
        letLoadsEnd();
        post(c.name, c.body, c.frame);
        EXPECT_EQ(printEvents(), c.events);
    }
}

TEST_F(PrintRequestTest, LabelJobsUseTheLabelSettingsAndStackTheSheet) {
    // The first job is still open when the second request is taken: what holds requests back is
    // dialogOpen, which stays false here.
    post("print", {{"paper", "62x29"}, {"pngs", {img1, img2, img3}}}, mainFrame());
    post("print", {{"paper", "29x62"}, {"png", img2}}, mainFrame());
    ASSERT_EQ(fake.printSystem.imageJobs.size(), 2u);

    // A sheet: the label settings cut into pages automatically, one label each.
    const auto& sheet = fake.printSystem.imageJobs[0];
    auto size = *paper("62x29");
    // The whole settings are compared, so the two fields changed below are the full difference
    // between a sheet and labelInfo.
    platform::PrintSettings expected = labelInfo(size);
    expected.verticalPagination = Pagination::automatic;
    // Queues and the files they write say what a job holds.
    expected.jobName = "Hearthmill labels";
    EXPECT_EQ(sheet.settings, expected);
    // Three labels of 82.205 points make a view 246.61 points high, so page breaks at the paper's
    // height fall between labels.
    EXPECT_EQ(sheet.view.height, 3 * size.height);

    const auto& label = fake.printSystem.imageJobs[1];
    expected = labelInfo(*paper("29x62"));
    expected.jobName = "Hearthmill label";
    EXPECT_EQ(label.settings, expected);
    EXPECT_EQ(label.view.images.size(), 1u);
}

TEST_F(PrintRequestTest, TheFrameThatAskedLearnsTheOutcomeOnce) {
    // The script tests window.labelPrinted first, so a page that defines no such function gets no
    // error from it.
    for (bool printed : {true, false}) {
        SCOPED_TRACE(printed);
        fake.log.clear();
        post("print", {{"paper", "62x29"}, {"png", img1}}, subFrame(server));
        fake.printSystem.finishImageJob(printed);
        std::string outcome = printed ? "true" : "false";
        EXPECT_EQ(fake.log.startingWith({"webView.evaluate"}),
                  std::vector<std::string>{"webView.evaluate 7 window.labelPrinted && "
                                           "window.labelPrinted(" +
                                           outcome + ")"});
    }
    // Of two jobs open together, the first to end tells the latest requester; the other one
    // then has nobody left to tell.
    holdOpenLabelJob();
    post("print", {{"paper", "62x29"}, {"png", img2}}, subFrame(server));
    fake.printSystem.finishImageJob(true);
    fake.printSystem.finishImageJob(false);
    // The list would hold 42 if each job kept its own frame, and two entries if the requester were
    // not forgotten after the first outcome.
    EXPECT_EQ(toldFrames(), std::vector<std::uint64_t>{7});
}

TEST_F(PrintRequestTest, AnOutcomeReachesNoViewThatIsGoneOrWasNeverNamed) {
    const json label = {{"paper", "62x29"}, {"png", img1}};
    // A view that goes while its print dialog is up.
    auto going = std::make_unique<FakeWebView>(fake.log, platform::WebViewConfiguration{});
    app().didReceiveScriptMessage(
        {.name = "print", .body = label, .frame = mainFrame(), .webView = going.get()});
    fake.queue.runReady();
    ASSERT_EQ(fake.printSystem.openImageJobs(), 1u);
    going.reset();
    fake.printSystem.finishImageJob(true);
    // A message that names no view.
    app().didReceiveScriptMessage({.name = "print", .body = label, .frame = mainFrame()});
    fake.queue.runReady();
    ASSERT_EQ(fake.printSystem.openImageJobs(), 1u);
    fake.printSystem.finishImageJob(true);
    EXPECT_TRUE(fake.log.startingWith({"webView.evaluate"}).empty());
}

TEST_F(PrintRequestTest, ARequestWhileAPrintDialogIsOpenOnlyShowsThatDialog) {
    post("print", {{"paper", "62x29"}, {"png", img1}}, subFrame(server));
    // Set by hand, because an open job does not raise this flag in the fake; other tests use that
    // to have two jobs open at once.
    fake.printSystem.dialogOpen = true;
    for (int i = 0; i < 1000; ++i) {
        post("print", {{"paper", "62x29"}, {"png", img2}}, mainFrame());
    }
    EXPECT_EQ(fake.printSystem.imageJobs.size(), 1u);
    fake.printSystem.dialogOpen = false;
    fake.printSystem.finishImageJob(true);
    // The outcome goes to the frame of the job that ran, not to a later requester.
    EXPECT_EQ(fake.log.startingWith({"webView.evaluate 7"}).size(), 1u);
}

TEST_F(PrintRequestTest, APageLoadedOffScreenIsPrintedWhenLoadedAndReleased) {
    // "one" has to be the JSON value true to fit the page on a single label; the number 1 leaves
    // it to break across labels. The paper "x" gives no size, so the frame's document keeps the
    // user's own paper.
    const struct {
        const char* what;
        json body;
        platform::ScriptFrame frame;
        std::optional<platform::PaperSize> paper;
        Pagination vertical;
    } cases[] = {
        {"one page at label size",
         {{"paper", "62x29"}, {"url", server}, {"one", true}},
         mainFrame(),
         paper("62x29"),
         Pagination::fit},
        {"one as a number is not true",
         {{"paper", "62x29"}, {"url", server}, {"one", 1}},
         mainFrame(),
         paper("62x29"),
         Pagination::automatic},
        {"sub-frame document",
         {{"paper", "x"}},
         subFrame("http://127.0.0.1:8123/frame"),
         std::nullopt,
         Pagination::automatic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.printSystem.pageJobs.clear();
        post("print", c.body, c.frame);
        ASSERT_TRUE(fake.printSystem.liveOffscreenView());
        EXPECT_TRUE(fake.printSystem.pageJobs.empty());
        // Views of earlier cases stay listed, so back() picks the one made for this case. A single
        // load shows that the page is fetched once, with 60 seconds as its time-out.
        const auto& loads = fake.printSystem.offscreenViews.back().view->urlLoads;
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads[0].first, c.body.contains("url") ? server : *c.frame.url);
        EXPECT_EQ(loads[0].second, 60);
        finishOffscreenLoad();
        EXPECT_FALSE(fake.printSystem.liveOffscreenView());
        ASSERT_EQ(fake.printSystem.pageJobs.size(), 1u);
        const auto& job = fake.printSystem.pageJobs[0];
        EXPECT_EQ(job.view, fake.printSystem.offscreenViews.back().view);
        EXPECT_EQ(job.settings.paperSize, c.paper);
        EXPECT_EQ(job.settings.paperName, c.paper ? "Label 62 × 29 mm" : "");
        // Named after the page's title by the print system; the application's when it has none.
        EXPECT_EQ(job.settings.jobName, "Hearthmill");
        // A label sets its margins to 0 explicitly; std::nullopt means the setting is left unset,
        // which is not the same as 0.
        EXPECT_EQ(job.settings.margins, c.paper ? std::optional<double>(0) : std::nullopt);
        EXPECT_EQ(job.settings.horizontalPagination, Pagination::fit);
        EXPECT_EQ(job.settings.verticalPagination, c.vertical);
        EXPECT_EQ(job.settings.orientation, std::nullopt);
        EXPECT_EQ(job.settings.horizontallyCentered,
                  c.paper ? std::optional<bool>(false) : std::nullopt);
    }
}

TEST_F(PrintRequestTest, WhileOneRequestIsPreparedEveryLaterOneIsDropped) {
    const json pageAtLabelSize = {{"paper", "62x29"}, {"url", server}};
    const json sheet = {{"paper", "62x29"}, {"pngs", {img1, img2}}};
    const json label = {{"paper", "62x29"}, {"png", img3}};
    // The cases cover the two places where a request waits: for an off-screen page, ended through
    // its navigation delegate, and for decoded images, ended by the queue. A loaded page logs
    // "print.page", decoded labels log "print.images".
    const struct {
        const char* what;
        json body;
        platform::ScriptFrame frame;
        // Ends the preparation of the first request.
        std::function<void()> finish;
        std::vector<std::string> printed;
    } cases[] = {
        {"a page loading at label size",
         pageAtLabelSize,
         mainFrame(),
         [&] { finishOffscreenLoad(); },
         {"print.page"}},
        {"a frame's page loading",
         json{{"paper", ""}},
         subFrame("http://127.0.0.1:8123/frame"),
         [&] { finishOffscreenLoad(); },
         {"print.page"}},
        {"a sheet decoding",
         sheet,
         mainFrame(),
         [&] { fake.queue.runReady(); },
         {"print.images IMG1,IMG2"}},
        {"a label decoding",
         label,
         subFrame(server),
         [&] { fake.queue.runReady(); },
         {"print.images IMG3"}},
    };
    // The burst's ids 101 and 107, the held job's 42 and the first request's 1 or 7 all differ, so
    // the frame told at the end shows whose request counted.
    platform::ScriptFrame burstFrame = subFrame("http://127.0.0.1:8123/f");
    burstFrame.id = 107;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        holdOpenLabelJob();
        fake.log.clear();
        // Sent without post, whose runReady would complete the decoding and end the preparation
        // before the burst begins.
        app().didReceiveScriptMessage(
            {.name = "print", .body = c.body, .frame = c.frame, .webView = &webView()});
        // A burst of every kind, from the main frame and a frame: nothing is loaded, decoded
        // or printed for any of them, and the first stays the one that asked.
        for (int i = 0; i < 1000; ++i) {
            // Each of the 1,000 rounds sends 4 bodies from the main frame, each followed by a null
            // body from the sub-frame: 8,000 messages in all.
            for (const json& body : {pageAtLabelSize, sheet, label, json{{"paper", "x"}}}) {
                app().didReceiveScriptMessage({.name = "print",
                                               .body = body,
                                               .frame = mainFrameNumbered(101),
                                               .webView = &webView()});
                app().didReceiveScriptMessage(
                    {.name = "print", .body = nullptr, .frame = burstFrame, .webView = &webView()});
            }
        }
        // The one line allowed is the first request's own load or decoding. The held job's
        // decoding does not count, as the log was cleared after it.
        EXPECT_LE(fake.log.startingWith({"print.offscreen", "print.decode"}).size(), 1u);
        EXPECT_TRUE(fake.log.startingWith({"print.images", "print.page"}).empty());

        c.finish();
        EXPECT_EQ(fake.log.startingWith({"print.images", "print.page"}), c.printed);
        EXPECT_FALSE(fake.printSystem.liveOffscreenView());
        // The held job's outcome goes to the first of them.
        fake.printSystem.finishImageJob(true);
        EXPECT_EQ(toldFrames(), std::vector<std::uint64_t>{c.frame.id});
        // Once it is printed, the next request is taken.
        fake.log.clear();
        post("print", label, mainFrame());
        EXPECT_EQ(printEvents(), std::vector<std::string>{"print.images IMG3"});
        // Jobs left open here would make holdOpenLabelJob fail its count in the next round.
        finishOpenImageJobs();
    }
}

TEST_F(PrintRequestTest, ALoadThatFailsOrNeverEndsLetsTheLoaderGoWithoutPrinting) {
    // The case that is not released has to stay last: its load is still pending, and a further
    // request would be dropped meanwhile. A cancelled error does not end the load, so its time
    // runs on: 59 seconds here and 1 after the loop make 60.
    const struct {
        const char* what;
        std::function<void(FakeWebView&)> end;
        bool released;
    } cases[] = {
        {"the load failed",
         [](FakeWebView& view) { view.delegates.navigation->didFailNavigation(view, {}); }, true},
        {"the page's process ended",
         [](FakeWebView& view) { view.delegates.navigation->webProcessDidTerminate(view); }, true},
        {"no end within the time-out", [&](FakeWebView&) { fake.queue.advance(60); }, true},
        {"cancelled by a newer load of the page's own, still within the time-out",
         [&](FakeWebView& view) {
             view.delegates.navigation->didFailNavigation(
                 view, {.kind = platform::LoadErrorKind::cancelled});
             fake.queue.advance(59);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        post("print", {{"paper", "62x29"}, {"url", server}}, mainFrame());
        FakeWebView* view = fake.printSystem.liveOffscreenView();
        ASSERT_TRUE(view);
        c.end(*view);
        EXPECT_EQ(!fake.printSystem.liveOffscreenView(), c.released);
        EXPECT_TRUE(fake.printSystem.pageJobs.empty());
        // Its view is not reloaded; a finished load after the end prints nothing either.
        if (fake.printSystem.liveOffscreenView()) {
            EXPECT_EQ(view->reloadCount, 0);
        }
    }
    // The last one ends at its time-out, a minute after it started.
    fake.queue.advance(1);
    EXPECT_FALSE(fake.printSystem.liveOffscreenView());
}

TEST_F(PrintRequestTest, TheOffScreenPageGoesNowhereButTheServerAndHandsNothingOver) {
    post("print", {{"paper", "62x29"}, {"url", server}}, mainFrame());
    FakeWebView& view = *fake.printSystem.offscreenViews.back().view;
    const struct {
        std::optional<std::string> url;
        platform::NavigationPolicy policy;
    } cases[] = {
        {"http://127.0.0.1:8123/labels?next=1", platform::NavigationPolicy::allow},
        {"about:blank", platform::NavigationPolicy::allow},
        {"about:srcdoc", platform::NavigationPolicy::allow},
        {"http://evil.test/page", platform::NavigationPolicy::cancel},
        {"http://127.0.0.1:8124/labels", platform::NavigationPolicy::cancel},
        {"https://127.0.0.1:8123/labels", platform::NavigationPolicy::cancel},
        {"http://localhost:8123/labels", platform::NavigationPolicy::cancel},
        {"data:text/html,EVIL", platform::NavigationPolicy::cancel},
        {"file:///etc/passwd", platform::NavigationPolicy::cancel},
        {"mailto:someone@example.test", platform::NavigationPolicy::cancel},
        {"/relative", platform::NavigationPolicy::cancel},
        {std::nullopt, platform::NavigationPolicy::cancel},
    };
    std::uint64_t gesture = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.value_or("(none)"));
        // Even as if the user had clicked: an off-screen page has no user.
        FakeNavigationAction action(c.url, ++gesture);
        EXPECT_EQ(view.delegates.navigation->decidePolicyForNavigationAction(view, action),
                  c.policy);
    }
    EXPECT_TRUE(fake.log.startingWith({"system.openURL"}).empty());
    // The gate is the one of the server shown now: the user switches to another while the
    // page loads.
    fake.application.answerAlerts(
        {platform::AlertResult{.button = 0, .fieldText = "http://roaster.local:8765"}});
    fake.application.choose("connectToServer");
    // One second is well within the load's 60, so the off-screen page is still loading once the
    // server has changed. The address it was started with must then be refused.
    fake.queue.advance(1);
    ASSERT_EQ(webView().url(), "http://roaster.local:8765");
    ASSERT_EQ(fake.printSystem.liveOffscreenView(), &view);
    FakeNavigationAction action{std::string(server)};
    EXPECT_EQ(view.delegates.navigation->decidePolicyForNavigationAction(view, action),
              platform::NavigationPolicy::cancel);
}

TEST_F(PrintRequestTest, OnlyDocumentsOfTheServersOriginPrint) {
    const json label = {{"paper", "62x29"}, {"png", img1}};
    // The origin decides, not the address. A sandboxed document's origin is written "null", so a
    // frame at the server's address can be refused, while about:srcdoc with the server's origin
    // prints. The whole text is compared: an origin that merely ends in the server's is refused.
    const struct {
        const char* what;
        platform::ScriptFrame frame;
        json body;
        std::vector<std::string> events;
    } cases[] = {
        {"a sandboxed frame", subFrame(server, "null"), label, {}},
        {"a sandboxed frame's page", subFrame(server, "null"), {{"paper", ""}}, {}},
        {"a sandboxed main frame",
         {.id = 1, .isMainFrame = true, .url = server, .origin = "null"},
         label,
         {}},
        {"the shell's own page",
         {.id = 1, .isMainFrame = true, .url = "about:blank", .origin = "null"},
         {{"paper", ""}},
         {}},
        {"another port", subFrame(server, "http://127.0.0.1:8124"), label, {}},
        {"another scheme", subFrame(server, "https://127.0.0.1:8123"), label, {}},
        {"an origin with a path",
         subFrame(server, "http://evil.test/http://127.0.0.1:8123"),
         label,
         {}},
        {"no origin told", subFrame(server, std::nullopt), label, {}},
        {"a srcdoc frame of the server", subFrame("about:srcdoc"), label, {"print.images IMG1"}},
        {"an about:blank frame of the server",
         subFrame("about:blank"),
         label,
         {"print.images IMG1"}},
        {"the server's main frame", mainFrame(), label, {"print.images IMG1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left this true, and holdOpenLabelJob's request would then show the
        // dialog and open no job.
        fake.printSystem.dialogOpen = false;
        holdOpenLabelJob();
        fake.log.clear();
        post("print", c.body, c.frame);
        EXPECT_EQ(printEvents(), c.events);
        // A refused request does not become the one told the outcome of the open job.
        fake.printSystem.finishImageJob(true);
        // A refused request leaves 42 as the frame to be told; an accepted one puts its own frame
        // there, although the held job was opened earlier.
        EXPECT_EQ(toldFrames(),
                  std::vector<std::uint64_t>{c.events.empty() ? heldFrame : c.frame.id});
        finishOpenImageJobs();
        // Nor does such a frame bring an open dialog to the front.
        fake.printSystem.dialogOpen = true;
        fake.log.clear();
        post("print", c.body, c.frame);
        // With the dialog open, an accepted request logs one line for bringing it forward and a
        // refused one logs none. The cases list at most one event each, so the size serves as the
        // expected count.
        EXPECT_EQ(printEvents().size(), c.events.size()) << "print.present expected or not";
    }
}

TEST_F(PrintRequestTest, OnlyPngFilesAreDecodedAndTheyComeBackLaterInOrder) {
    app().didReceiveScriptMessage(
        {.name = "print",
         .body = {{"paper", "62x29"},
                  {"pngs",
                   {base64(pngFile("one")), "data:image/svg+xml;base64," + base64("<svg/>"),
                    base64("GIF89a" + std::string(40, '\0')), base64(pngFile("corrupt")),
                    base64(pngFile("two"))}}},
         .frame = mainFrame(),
         .webView = &webView()});
    // The decoder got the three PNG files and nothing else; nothing came back yet.
    EXPECT_EQ(fake.log.startingWith({"print."}), std::vector<std::string>{"print.decode 3"});
    fake.queue.runReady();
    EXPECT_EQ(printEvents(), std::vector<std::string>{"print.images one,two"});
}

TEST_F(PrintRequestTest, ALongSheetOfLabelsPrintsEveryOneInOrder) {
    // 62 x 29 mm at 300 dpi; of these, 67 once filled a request.
    json pngs = json::array();
    std::string tags;
    for (int i = 0; i < 150; ++i) {
        std::string tag = "L" + std::to_string(i);
        // The pixel size follows from the label: 62 / 25.4 * 300 = 732.3 and 29 / 25.4 * 300 =
        // 342.5, hence 732 x 343.
        pngs.push_back("data:image/png;base64," + base64(pngFile(tag, 732, 343)));
        // Builds "L0,L1" and so on up to "L149" the way the log joins the tags, so that one
        // comparison covers both the count and the order.
        tags += (tags.empty() ? "" : ",") + tag;
    }
    post("print", {{"paper", "62x29"}, {"pngs", std::move(pngs)}}, mainFrame());
    EXPECT_EQ(printEvents(), std::vector<std::string>{"print.images " + tags});
}

TEST_F(PrintRequestTest, ALabelThatIsNoPngNeverReachesTheDecoder) {
    // The text is sound Base64 of something other than a PNG, and no address is given, so the
    // whole page is printed. The log is read directly because printEvents would hide a
    // "print.decode" line.
    post("print", {{"paper", "62x29"}, {"png", base64("<svg width='8000' height='8000'/>")}},
         mainFrame());
    EXPECT_EQ(fake.log.startingWith({"print."}), std::vector<std::string>{"print.page"});
}

TEST_F(PrintRequestTest, ADecodingThatEndsAfterTheApplicationStateDoesNothing) {
    // Sent without post because the image must still be on its way when delegate is reset. The
    // decoding that runReady then brings back finds no application state and must not print.
    app().didReceiveScriptMessage({.name = "print",
                                   .body = {{"paper", "62x29"}, {"png", img1}},
                                   .frame = mainFrame(),
                                   .webView = &webView()});
    delegate.reset();
    fake.queue.runReady();
    EXPECT_TRUE(fake.log.startingWith({"print.images", "print.page"}).empty());
}

TEST_F(PrintRequestTest, TheMainPageIsPrintedOnTheUsersPaper) {
    // An empty paper gives no size, so the job name is all that is set. Comparing the whole
    // settings shows that paper, margins and page breaks keep their defaults.
    post("print", {{"paper", ""}}, mainFrame());
    ASSERT_EQ(fake.printSystem.pageJobs.size(), 1u);
    const auto& job = fake.printSystem.pageJobs[0];
    EXPECT_EQ(job.view, &webView());
    EXPECT_EQ(job.settings, (platform::PrintSettings{.jobName = "Hearthmill"}));
}

}  // namespace
}  // namespace hearthmill::test
