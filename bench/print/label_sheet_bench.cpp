// Renders a sheet of N distinct labels to PDF the way a "print" request with "pngs" does
// (the shell's choice of files, the print system's reading of them on a worker thread, the
// stacked view, the label job decoding each page as GtkPrintOperation draws it) and prints one
// table row: labels, seconds to read the files, seconds to render, peak resident memory in
// MiB, and the pages of the PDF as pdfinfo(1) reads them (one a label; 0 if it cannot read
// them), which shows the sheet was drawn whole.  label_sheet_bench N OUTPUT.pdf
#include <gtk/gtk.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/LabelImageFiles.h"
#include "platform/gtk/GtkLabelPrintJob.h"
#include "platform/gtk/GtkPrintSystem.h"
#include "print/LabelViews.h"
#include "print/Paper.h"
#include "print/PrintSettingsTable.h"

namespace {

// A label as the demo draws it: 732 x 343 pixels with an alpha channel, a shade of its own.
std::string labelText(int index) {
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 732, 343);
    gdk_pixbuf_fill(pixbuf, guint32(index * 2654435761u) | 0xff);
    g_autofree char* png = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &png, &size, "png", nullptr, nullptr);
    g_autofree char* text = g_base64_encode(reinterpret_cast<guchar*>(png), size);
    return std::string("data:image/png;base64,") + text;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The page count pdfinfo reads from the file, 0 if it reads none.
int pdfPages(const char* path) {
    const char* argv[] = {"pdfinfo", path, nullptr};
    g_autofree char* info = nullptr;
    gint status = 0;
    if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr,
                      GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
                      nullptr, &info, nullptr, &status, nullptr) ||
        !g_spawn_check_wait_status(status, nullptr)) {
        return 0;
    }
    std::istringstream lines(info);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Pages:")) {
            return std::atoi(line.c_str() + std::strlen("Pages:"));
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace hearthmill;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s N OUTPUT.pdf\n", argv[0]);
        return 2;
    }
    gtk_init(nullptr, nullptr);
    int count = std::atoi(argv[1]);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        texts.push_back(labelText(i));
    }

    auto began = std::chrono::steady_clock::now();
    auto paper = *hearthmill::paper("62x29");
    gtk::GtkPrintSystem printSystem("");
    std::optional<platform::PrintSystem::DecodedImages> images;
    printSystem.decodePngImages(labelImageFiles({texts.begin(), texts.end()}),
                                [&](platform::PrintSystem::DecodedImages decoded) {
                                    std::erase(decoded, nullptr);
                                    images = std::move(decoded);
                                });
    while (!images) {
        g_main_context_iteration(nullptr, TRUE);
    }
    double decoding = seconds(began);

    began = std::chrono::steady_clock::now();
    platform::PrintSettings settings = labelInfo(paper);
    settings.verticalPagination = platform::Pagination::automatic;
    std::optional<bool> printed;
    auto job = gtk::GtkLabelPrintJob::start(
        pagesView(*images, paper), settings, nullptr, nullptr, nullptr, argv[2],
        [&](gtk::PrintOutcome outcome) { printed = outcome.printed; });
    while (!printed) {
        g_main_context_iteration(nullptr, TRUE);
    }
    double rendering = seconds(began);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("| %d | %.2f | %.2f | %.0f | %d |\n", count, decoding, rendering,
                double(usage.ru_maxrss) / 1024, pdfPages(argv[2]));
    return *printed ? 0 : 1;
}
