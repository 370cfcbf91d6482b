// A long sheet of labels printed to PDF along the shell's own path (the files a request keeps,
// the print system reading them on a worker thread, the stacked view, the label job decoding
// each page as it is drawn), read back with poppler's tools: every label comes out, in order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/LabelImageFiles.h"
#include "desktop/DesktopLoop.h"
#include "desktop/PdfPages.h"
#include "platform/gtk/GtkLabelPrintJob.h"
#include "platform/gtk/GtkPrintSystem.h"
#include "print/LabelViews.h"
#include "print/Paper.h"
#include "print/PrintSettingsTable.h"

namespace hearthmill::test {
namespace {

struct Colour {
    int r, g, b;
};

// Any two of these differ by at least 160 in two channels, far beyond what near() forgives, so a
// label lost, doubled or swapped shows up as a wrong colour on its page.
constexpr Colour palette[] = {{230, 20, 20}, {20, 200, 40}, {20, 40, 220}};

// A label as a page sends it: a data URL of a 732 x 343 PNG (62 x 29 mm at 300 dpi).
std::string labelText(Colour colour) {
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 732, 343);
    // The fill colour is packed as red, green, blue, alpha from the top byte down: {230, 20, 20}
    // becomes 0xe61414ff, fully opaque. Each channel is made unsigned before the shift, as 230 <<
    // 24 does not fit a signed int.
    gdk_pixbuf_fill(
        pixbuf, guint32(colour.r) << 24 | guint32(colour.g) << 16 | guint32(colour.b) << 8 | 0xff);
    g_autofree char* png = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &png, &size, "png", nullptr, nullptr);
    g_autofree char* base64 = g_base64_encode(reinterpret_cast<guchar*>(png), size);
    return std::string("data:image/png;base64,") + base64;
}

// The colour in the middle of a page, rendered at 18 dpi.
std::optional<Colour> colourOfPage(const std::string& pdf, int page) {
    std::string prefix = pdf + "-page";
    std::string number = std::to_string(page);
    // With -singlefile the picture is named after the prefix alone, without a page number, so the
    // name to load is known. At 18 dpi a 62 x 29 mm page is only about 44 x 21 pixels, enough for
    // one colour and quick to render.
    commandOutput("pdftoppm -r 18 -png -singlefile -f " + number + " -l " + number + " '" + pdf +
                  "' '" + prefix + "'");
    g_autoptr(GdkPixbuf) image = gdk_pixbuf_new_from_file((prefix + ".png").c_str(), nullptr);
    if (!image) {
        return std::nullopt;
    }
    // Rows may be padded, so the step down uses the row stride and not width times channels. For a
    // 44 x 21 picture this lands on row 10, column 22; the first three bytes there are red, green
    // and blue, whether or not alpha follows.
    const guint8* pixel =
        gdk_pixbuf_get_pixels(image) +
        std::ptrdiff_t(gdk_pixbuf_get_height(image) / 2) * gdk_pixbuf_get_rowstride(image) +
        std::ptrdiff_t(gdk_pixbuf_get_width(image) / 2) * gdk_pixbuf_get_n_channels(image);
    return Colour{pixel[0], pixel[1], pixel[2]};
}

// Each channel may be off by up to 39, which leaves room for small changes of colour on the way
// through the PDF and the renderer.
bool near(Colour a, Colour b) {
    return std::abs(a.r - b.r) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.b - b.b) < 40;
}

TEST(LabelSheetPdfTest, EveryLabelOfALongSheetIsPrintedInOrder) {
    initGtkOnce();
    // Well past the 67 labels of this size that once fitted a request.
    constexpr int labels = 120;
    std::vector<std::string> texts;
    for (int i = 0; i < labels; ++i) {
        texts.push_back(labelText(palette[i % 3]));
    }
    // The process id keeps runs at the same time out of each other's folder.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("hearthmill-label-sheet-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::string pdf = folder / "sheet.pdf";

    gtk::GtkPrintSystem printSystem("");
    std::optional<platform::PrintSystem::DecodedImages> images;
    printSystem.decodePngImages(labelImageFiles({texts.begin(), texts.end()}),
                                [&](platform::PrintSystem::DecodedImages decoded) {
                                    // An image that could not be decoded comes back as null.
                                    // Dropping it makes the sheet one page short, which the page
                                    // count below reports.
                                    std::erase(decoded, nullptr);
                                    images = std::move(decoded);
                                });
    ASSERT_TRUE(runUntil([&] { return images.has_value(); }, 60));
    auto paper = *hearthmill::paper("62x29");
    platform::PrintSettings settings = labelInfo(paper);
    settings.verticalPagination = platform::Pagination::automatic;
    std::optional<bool> printed;
    // The job writes to the pdf path, which the checks below read back. The callback sets a local
    // by reference, so the test has to wait for it before going on.
    auto job = gtk::GtkLabelPrintJob::start(
        pagesView(*images, paper), settings, nullptr, nullptr, nullptr, pdf,
        [&](gtk::PrintOutcome outcome) { printed = outcome.printed; });
    ASSERT_TRUE(runUntil([&] { return printed.has_value(); }, 60));
    EXPECT_TRUE(*printed);

    std::string info = commandOutput("pdfinfo '" + pdf + "' 2>&1");
    std::smatch pages;
    ASSERT_TRUE(std::regex_search(info, pages, std::regex(R"(Pages: +(\d+))"))) << info;
    EXPECT_EQ(std::stoi(pages[1]), labels);
    // Page k shows label k - 1: around the start, where the old limit cut in, and the end.
    for (int page : {1, 2, 3, 67, 68, 69, 70, 118, 119, 120}) {
        SCOPED_TRACE(page);
        auto colour = colourOfPage(pdf, page);
        ASSERT_TRUE(colour);
        // The colours repeat every three labels: page 67 shows label 66, and 66 % 3 = 0 is the red
        // one; page 120 shows label 119, and 119 % 3 = 2 is the blue one.
        EXPECT_TRUE(near(*colour, palette[(page - 1) % 3]))
            << colour->r << "," << colour->g << "," << colour->b;
    }
    std::filesystem::remove_all(folder);
}

TEST(LabelSheetPdfTest, PagesAreDecodedAFewAheadInTheDirectionGtkGoes) {
    constexpr long long label = 732 * 343;
    constexpr long long limit = gtk::GtkLabelPrintJob::lookAheadPixels;
    // The expected lists below are written out for eight pages, the current one included, so a
    // changed constant stops the build here instead of failing case by case.
    static_assert(gtk::GtkLabelPrintJob::lookAheadPages == 8);
    const std::vector<long long> sheet(100, label);
    // Each case gives the page to draw, the page drawn before it (none at the start) and the
    // pixels of every page. A previous page with a higher number means going backwards, so 0 after
    // 99 finds nothing further to decode. The current page is in the list whatever its size and
    // does not use up the pixel limit: with pages of exactly the limit, page 1 still fits and page
    // 2 does not. A page that does not fit ends the list, even when a small one follows it.
    const struct {
        const char* what;
        int page;
        std::optional<int> lastPage;
        std::vector<long long> pagePixels;
        std::vector<int> pages;
    } cases[] = {
        {"the first page", 0, std::nullopt, sheet, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"the next one", 1, 0, sheet, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"near the end", 97, 96, sheet, {97, 98, 99}},
        {"the same page again, for a copy", 5, 5, sheet, {5, 6, 7, 8, 9, 10, 11, 12}},
        {"reversed", 50, 51, sheet, {50, 49, 48, 47, 46, 45, 44, 43}},
        {"reversed, near the start", 2, 3, sheet, {2, 1, 0}},
        {"the last page of a reversed run first", 99, std::nullopt, sheet, {99}},
        {"collated copies starting again", 0, 99, sheet, {0}},
        {"pages of the whole look-ahead each",
         0,
         std::nullopt,
         std::vector<long long>(5, limit),
         {0, 1}},
        {"a page beyond it is still drawn, the small ones after it ahead",
         0,
         std::nullopt,
         {4 * limit, label, label},
         {0, 1, 2}},
        {"a large page ahead stops the look-ahead",
         0,
         std::nullopt,
         {label, limit + 1, label},
         {0}},
        {"pages without images", 3, 2, std::vector<long long>(6, 0), {3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(gtk::GtkLabelPrintJob::pagesAhead(c.page, c.lastPage, c.pagePixels), c.pages);
    }
}

}  // namespace
}  // namespace hearthmill::test
