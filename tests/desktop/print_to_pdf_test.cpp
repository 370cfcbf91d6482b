// Label and page jobs rendered through GTK's print system into PDF files, read back with
// poppler's tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtk/gtkunixprint.h>
#include <libsoup/soup.h>

#include "desktop/DesktopLoop.h"
#include "desktop/PdfPages.h"
#include "platform/gtk/GdkPixbufImage.h"
#include "platform/gtk/GtkLabelPrintJob.h"
#include "platform/gtk/GtkPrintSystem.h"
#include "platform/gtk/GtkToplevel.h"
#include "platform/gtk/WebKitOffscreenView.h"
#include "platform/gtk/WebKitPagePrint.h"
#include "print/LabelViews.h"
#include "print/Paper.h"
#include "print/PrintSettingsTable.h"

namespace hearthmill::test {
namespace {

using gtk::GdkPixbufImage;

// Prints label images and HTML pages straight to PDF files and checks the page count, sizes,
// titles and colours of the result; two more tests cover a dropped job and a page that would start
// a download. The fixture gives each test a folder of its own, and its two print helpers start a
// job, run the main loop until the outcome arrives and return the file's path. Flat colours stand
// in for content: the images are filled with one, the file is rendered back to pixels, and sampled
// points are compared within a tolerance. A job's handle has to stay alive until its outcome is
// in, since dropping it ends the job silently.
struct Colour {
    guint8 r, g, b;
};

// The colour at a point of a page given in fractions of its size, rendered at 72 dpi.
Colour colourAt(const std::string& pdf, int page, double x, double y) {
    // Pages count from 1, as pdftoppm does. With -singlefile the output is exactly the prefix plus
    // ".png", and the page number in the prefix keeps the pages' images apart.
    std::string prefix = pdf + "-page" + std::to_string(page);
    commandOutput("pdftoppm -r 72 -png -singlefile -f " + std::to_string(page) + " -l " +
                  std::to_string(page) + " '" + pdf + "' '" + prefix + "'");
    g_autoptr(GdkPixbuf) image = gdk_pixbuf_new_from_file((prefix + ".png").c_str(), nullptr);
    // A failed rendering gives black, which is near none of the test colours, so the comparison
    // fails instead of crashing.
    if (!image) {
        return {0, 0, 0};
    }
    // A fraction of 1.0 would land one past the last pixel, hence the limit. On a picture 176
    // pixels wide, 0.99 gives 174.24 and so column 174.
    int px = std::min(gdk_pixbuf_get_width(image) - 1, int(x * gdk_pixbuf_get_width(image)));
    int py = std::min(gdk_pixbuf_get_height(image) - 1, int(y * gdk_pixbuf_get_height(image)));
    // Rows can be padded, so the step between them is the row stride and not width times channels.
    // The channel count covers pictures with and without alpha.
    const guint8* pixel = gdk_pixbuf_get_pixels(image) +
                          std::ptrdiff_t(py) * gdk_pixbuf_get_rowstride(image) +
                          std::ptrdiff_t(px) * gdk_pixbuf_get_n_channels(image);
    return {pixel[0], pixel[1], pixel[2]};
}

std::string pngOf(Colour colour, int width, int height) {
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    // The fill value is packed as red, green, blue, alpha from the top byte down: 230, 20, 20
    // becomes 0xe61414ff.
    gdk_pixbuf_fill(
        pixbuf, guint32(colour.r) << 24 | guint32(colour.g) << 16 | guint32(colour.b) << 8 | 0xff);
    g_autofree char* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
    // PNG data contains zero bytes, so the string is built with the size and not as a C string.
    return std::string(buffer, size);
}

// Every channel must differ by less than 40, which leaves room for small shifts in rendering. The
// bytes are promoted to int before the subtraction, so a negative difference survives until abs.
bool near(Colour a, Colour b) {
    return std::abs(a.r - b.r) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.b - b.b) < 40;
}

class PrintToPdfTest : public ::testing::Test {
  protected:
    void SetUp() override {
        initGtkOnce();
        // The process id and the test's name keep runs at the same time, and tests within a run,
        // from sharing files.
        folder = std::filesystem::temp_directory_path() /
                 ("hearthmill-print-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Prints the images as the page bridge lays them out and returns the PDF's path.
    std::string printLabels(const std::vector<std::string>& pngs, const std::string& paperText,
                            bool sheet, const std::string& jobName = {}) {
        auto paper = *hearthmill::paper(paperText);
        std::vector<std::shared_ptr<const platform::Image>> images;
        for (const auto& png : pngs) {
            images.push_back(GdkPixbufImage::fromData(png));
        }
        platform::PrintSettings settings = labelInfo(paper);
        // Automatic pagination lets the images run on over several pages. Without sheet just the
        // first image is printed, and an empty list makes at(0) throw.
        if (sheet) {
            settings.verticalPagination = platform::Pagination::automatic;
        }
        settings.jobName = jobName;
        platform::ImageView view =
            sheet ? pagesView(images, paper) : labelView(images.at(0), paper);
        std::string pdf = folder / "labels.pdf";
        // Empty until the callback runs, so the wait ends on a failure as well, and the next check
        // tells the two apart.
        std::optional<bool> printed;
        auto job = gtk::GtkLabelPrintJob::start(
            view, settings, nullptr, nullptr, nullptr, pdf,
            [&](gtk::PrintOutcome outcome) { printed = outcome.printed; });
        EXPECT_TRUE(runUntil([&] { return printed.has_value(); }));
        EXPECT_TRUE(printed.value_or(false));
        return pdf;
    }

    // Loads the markup off screen at the size and prints it, the view closed as the job starts
    // when asked; returns the PDF's path.
    std::string printPage(const std::string& html, double width, double height,
                          const platform::PrintSettings& settings, GtkPageSetup* userPaper,
                          bool closeViewWhilePrinting = false) {
        // Held by pointer so that it can be destroyed before the end of the function, while the
        // job is still at work.
        auto view = std::make_unique<gtk::WebKitOffscreenView>(webkit_web_context_get_default(),
                                                               width, height);
        struct Loaded : platform::NavigationDelegate {
            platform::NavigationPolicy decidePolicyForNavigationAction(
                platform::WebView&, const platform::NavigationAction&) override {
                return platform::NavigationPolicy::allow;
            }
            void didFinishNavigation(platform::WebView&) override { done = true; }
            void didFailNavigation(platform::WebView&, const platform::LoadError&) override {}
            bool done = false;
        } loaded;
        view->setDelegates({.navigation = &loaded});
        view->loadHTMLString(html);
        EXPECT_TRUE(runUntil([&] { return loaded.done; }));
        std::string pdf = folder / "page.pdf";
        std::optional<bool> printed;
        // No parent window and a file path: the job writes the PDF without showing a dialog.
        auto job = gtk::WebKitPagePrint::start(
            view->view(), view->surface(), settings, nullptr, userPaper, nullptr, pdf,
            [&](gtk::PrintOutcome outcome) { printed = outcome.printed; });
        // Comes after start has returned and before the main loop runs again, so the job has to
        // finish without the view.
        if (closeViewWhilePrinting) {
            view.reset();
        }
        EXPECT_TRUE(runUntil([&] { return printed.has_value(); }, 60));
        EXPECT_TRUE(printed.value_or(false));
        // The outcome and the file are awaited separately, so a caller finds the PDF in place when
        // the path is returned.
        EXPECT_TRUE(runUntil([&] { return std::filesystem::exists(pdf); }));
        return pdf;
    }

    std::filesystem::path folder;
};

// Any two of these differ by at least 160 in two channels, far beyond the tolerance of near. Red
// and blue are also the #e61414 and #1428dc of the page test's markup.
constexpr Colour red{230, 20, 20};
constexpr Colour green{20, 200, 40};
constexpr Colour blue{20, 40, 220};

TEST_F(PrintToPdfTest, ASheetOfThreeLabelsGivesThreeLabelPagesInListOrderEachFilled) {
    // Proportions unlike the label's: stretched, each fills its page exactly.
    std::string pdf = printLabels({pngOf(red, 40, 40), pngOf(green, 300, 20), pngOf(blue, 62, 29)},
                                  "62x29", true);
    auto sizes = pdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 3u);
    for (const auto& size : sizes) {
        // From millimetres to points: 62 / 25.4 * 72 = 175.748 and 29 / 25.4 * 72 = 82.205.
        EXPECT_NEAR(size.width, 175.748, 0.01);
        EXPECT_NEAR(size.height, 82.205, 0.01);
    }
    const Colour expected[] = {red, green, blue};
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        // The centre and three points close to corners. An image that kept its proportions would
        // miss some of them: 300 by 20 fitted to the page's width is under 12 points high, leaving
        // bare paper at the top and bottom.
        for (auto [x, y] : {std::pair{0.5, 0.5}, {0.01, 0.02}, {0.99, 0.98}, {0.01, 0.98}}) {
            EXPECT_TRUE(near(colourAt(pdf, page, x, y), expected[page - 1])) << x << "," << y;
        }
    }
}

// The name is not ASCII, so the check also covers how the title is encoded in the PDF and read
// back.
TEST_F(PrintToPdfTest, ALabelJobsPdfIsTitledWithTheJobsName) {
    std::string pdf =
        printLabels({pngOf(red, 10, 10), pngOf(blue, 10, 10)}, "62x29", true, "炉边豆舍 标签");
    std::string info = commandOutput("pdfinfo '" + pdf + "' 2>&1");
    EXPECT_NE(info.find("Title:           炉边豆舍 标签\n"), std::string::npos) << info;
}

TEST_F(PrintToPdfTest, TheLabelsPaperShowsItsDisplayNameAndKeepsItsSize) {
    // Both turns of the same label, since GTK describes them with one paper and an orientation.
    for (bool landscape : {true, false}) {
        SCOPED_TRACE(landscape);
        platform::PrintSettings settings =
            labelInfo(*hearthmill::paper(landscape ? "62x29" : "29x62"));
        gtk::GObjectPtr<GtkPageSetup> setup =
            gtk::GtkLabelPrintJob::newPageSetup(settings, nullptr);
        // Borrowed from the setup, which must stay alive while the size is read.
        GtkPaperSize* paper = gtk_page_setup_get_paper_size(setup.get());
        EXPECT_STREQ(gtk_paper_size_get_display_name(paper), settings.paperName.c_str());
        // The paper's name has the short side first for both labels. The width read below takes
        // the orientation into account, so it is 175.748 for 62x29 and 82.205 for 29x62.
        EXPECT_STREQ(gtk_paper_size_get_name(paper), "custom_82.205x175.748pt");
        EXPECT_NEAR(gtk_page_setup_get_paper_width(setup.get(), GTK_UNIT_POINTS),
                    settings.paperSize->width, 0.01);
    }
}

// The square image is the same in each case, so the page's shape can come from the paper alone. 50
// mm are 141.732 points, and the square label must keep equal sides.
TEST_F(PrintToPdfTest, LabelOrientationFollowsTheLabelsShape) {
    const struct {
        const char* paper;
        double width, height;
    } cases[] = {
        {"62x29", 175.748, 82.205}, {"29x62", 82.205, 175.748}, {"50x50", 141.732, 141.732}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        auto sizes = pdfPageSizes(printLabels({pngOf(blue, 10, 10)}, c.paper, false));
        // Ends the test when the count is wrong, before sizes[0] is read.
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_NEAR(sizes[0].width, c.width, 0.01);
        EXPECT_NEAR(sizes[0].height, c.height, 0.01);
    }
}

TEST_F(PrintToPdfTest, APageAtLabelSizeWithOnePageIsOneSheetOfThatSize) {
    // The view is given the label's size in CSS pixels, 96 to the inch against 72 points: 175.748
    // by 82.205 points become about 234 by 110 pixels. The content is 330 pixels high, so without
    // the fit it would run over several sheets.
    auto paper = *hearthmill::paper("62x29");
    platform::PrintSettings settings{.paperSize = paper,
                                     .margins = 0,
                                     .verticalPagination = platform::Pagination::fit,
                                     .horizontallyCentered = false,
                                     .verticallyCentered = false};
    // The job keeps the page it prints, also when its view closes as it starts shrinking it.
    for (bool closeViewWhilePrinting : {false, true}) {
        SCOPED_TRACE(closeViewWhilePrinting ? "view closed while printing" : "view kept");
        // Three label heights of content, coloured as a label's background, ending in red.
        std::string pdf = printPage(
            "<html><body style='margin:0'><div style='height:300px;background:#1428dc'></div>"
            "<div style='height:30px;background:#e61414'></div></body></html>",
            paper.width / 72 * 96, paper.height / 72 * 96, settings, nullptr,
            closeViewWhilePrinting);
        auto sizes = pdfPageSizes(pdf);
        ASSERT_EQ(sizes.size(), 1u);
        // WebKit's PDF rounds the page to whole points.
        EXPECT_NEAR(sizes[0].width, 175.748, 1);
        EXPECT_NEAR(sizes[0].height, 82.205, 1);
        // Its whole length is on the sheet: the end is shrunk onto its foot, not cut off.
        EXPECT_TRUE(near(colourAt(pdf, 1, 0.1, 0.5), blue));
        // Red starts at 300 of 330 pixels, or 0.909 of the length, so once all of it is shrunk
        // onto the sheet 0.96 falls in red and 0.5 in blue. The points lie near the left edge
        // because the shrunk page is not centred and may leave the right side bare.
        EXPECT_TRUE(near(colourAt(pdf, 1, 0.1, 0.96), red));
        // Both rounds print to the same path. A file left from the first would satisfy the second
        // round's wait for it at once.
        std::filesystem::remove(pdf);
    }
}

// The print dialog of a page job, if one is shown.
GtkWidget* shownPrintDialog() {
    g_autoptr(GList) windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_PRINT_UNIX_DIALOG(item->data) &&
            gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            return GTK_WIDGET(item->data);
        }
    }
    return nullptr;
}

// With a parent window and no file, the job stops at its dialog, which is the state this test
// needs. Waiting for the dialog first makes sure the job is dropped after it has opened.
TEST_F(PrintToPdfTest, APageJobDroppedWhileItsDialogWaitsClosesItAndTellsNothing) {
    gtk::WebKitOffscreenView view(webkit_web_context_get_default(), 300, 200);
    gtk::ToplevelPtr parent = gtk::ownToplevel(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_widget_show(parent.get());
    bool told = false;
    auto job = gtk::WebKitPagePrint::start(view.view(), view.surface(), {}, nullptr, nullptr,
                                           GTK_WINDOW(parent.get()), {},
                                           [&](gtk::PrintOutcome) { told = true; });
    ASSERT_TRUE(runUntil([] { return shownPrintDialog() != nullptr; }));
    // The extra reference keeps the widget valid after the job has closed it, so a response can
    // still be sent to it below.
    g_autoptr(GtkWidget) dialog = GTK_WIDGET(g_object_ref(shownPrintDialog()));
    job.reset();
    // Checked without running the main loop in between: the dialog must be gone as soon as the job
    // is.
    EXPECT_EQ(shownPrintDialog(), nullptr);
    // An answer the dialog still gives reaches nobody.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    EXPECT_FALSE(told);
}

// Default settings carry no paper size, so the A5 sheet passed in decides: 148 by 210 mm are
// 419.528 by 595.276 points. The view's size of 900 by 1200 must not show in the result.
TEST_F(PrintToPdfTest, APageWithoutASizeKeepsTheUsersPaper) {
    g_autoptr(GtkPageSetup) userPaper = gtk_page_setup_new();
    GtkPaperSize* a5 = gtk_paper_size_new(GTK_PAPER_NAME_A5);
    gtk_page_setup_set_paper_size_and_default_margins(userPaper, a5);
    // The page setup keeps its own copy of the size, so this one is freed here.
    gtk_paper_size_free(a5);
    std::string pdf = printPage("<html><body><p>Roast log</p></body></html>", 900, 1200,
                                platform::PrintSettings{}, userPaper);
    auto sizes = pdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(sizes[0].width, 419.528, 1);
    EXPECT_NEAR(sizes[0].height, 595.276, 1);
}

TEST_F(PrintToPdfTest, APageLoadedForPrintingStartsNoDownload) {
    WebKitWebContext* context = webkit_web_context_get_default();
    int downloads = 0;
    // Connected to the default context, which other tests use as well. The handler counts each
    // download and cancels it, so that none goes on after being counted.
    gulong handler =
        g_signal_connect(context, "download-started",
                         G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, int* count) {
                             ++*count;
                             webkit_download_cancel(download);
                         }),
                         &downloads);
    gtk::WebKitOffscreenView view(context, 900, 1200);
    struct Outcome : platform::NavigationDelegate {
        platform::NavigationPolicy decidePolicyForNavigationAction(
            platform::WebView&, const platform::NavigationAction&) override {
            return platform::NavigationPolicy::allow;
        }
        void didFinishNavigation(platform::WebView&) override { ended = true; }
        // A failure ends the wait too. The test asks just that the load comes to an end without a
        // download, not which way it ends.
        void didFailNavigation(platform::WebView&, const platform::LoadError&) override {
            ended = true;
        }
        bool ended = false;
    } outcome;
    view.setDelegates({.navigation = &outcome});
    // A profile, as the server offers them for download.
    g_autoptr(SoupServer) server = soup_server_new(nullptr, nullptr);
    // No path is given, so the handler answers every request. The attachment header and a type
    // that is not a web page are what would normally turn the response into a download. The body
    // is 18 bytes long and, being a literal, is neither copied nor freed.
    soup_server_add_handler(
        server, nullptr,
        +[](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
            soup_server_message_set_status(message, 200, nullptr);
            soup_message_headers_append(soup_server_message_get_response_headers(message),
                                        "Content-Disposition", "attachment; filename=k.alog");
            soup_server_message_set_response(message, "application/x-artisan-profile",
                                             SOUP_MEMORY_STATIC, "{'title': 'Kenya'}", 18);
        },
        nullptr, nullptr);
    // Port 0 lets the system pick a free one, so the real address has to be asked for afterwards.
    // The server answers from the main loop, which runUntil keeps turning while the page loads.
    ASSERT_TRUE(soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr));
    GSList* uris = soup_server_get_uris(server);
    g_autofree char* address = g_uri_to_string(static_cast<GUri*>(uris->data));
    // The caller owns both the list and its URIs. The address was turned into a string of its own
    // before, so it stays valid.
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    view.load(std::string(address) + "profiles/k.alog", 60);
    EXPECT_TRUE(runUntil([&] { return outcome.ended; }));
    // The context outlives this test, and the handler holds a pointer to the local counter, so it
    // must be disconnected before the function returns.
    g_signal_handler_disconnect(context, handler);
    EXPECT_EQ(downloads, 0);
}

}  // namespace
}  // namespace hearthmill::test
