// Prints or exports a view of images through a GtkPrintOperation, decoding each page's pixels on a
// worker thread shortly before they are drawn. start prepares the page setup, has placeOnPages
// sort the images onto pages, connects the signals and runs the operation. For each page GTK asks
// for, onDrawPage calls decodeAhead and draws at once if the pixels are there; otherwise it defers
// the page until pageDecoded draws it and lets GTK go on. decoding_ holds the pages in progress
// and decoded_ the finished ones. end stops the decoding and passes on the outcome.
#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/GtkLabelPrintJob.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/gtk/GdkPixbufImage.h"
#include "platform/gtk/WorkerThread.h"

namespace hearthmill::gtk {

// Works on a copy, so the user's page setup stays as it was. Whatever the settings leave out keeps
// its value from that setup or, without one, GTK's default.
GObjectPtr<GtkPageSetup> GtkLabelPrintJob::newPageSetup(const platform::PrintSettings& settings,
                                                        GtkPageSetup* userPageSetup) {
    GObjectPtr<GtkPageSetup> owned(userPageSetup ? gtk_page_setup_copy(userPageSetup)
                                                 : gtk_page_setup_new());
    GtkPageSetup* setup = owned.get();
    GtkPageOrientation orientation = gtk_page_setup_get_orientation(setup);
    if (settings.orientation) {
        orientation = *settings.orientation == platform::Orientation::landscape
                          ? GTK_PAGE_ORIENTATION_LANDSCAPE
                          : GTK_PAGE_ORIENTATION_PORTRAIT;
    }
    gtk_page_setup_set_orientation(setup, orientation);
    if (settings.paperSize) {
        // GTK names a paper upright and turns it for landscape; the page must come out at the
        // given width and height.
        bool turned = orientation == GTK_PAGE_ORIENTATION_LANDSCAPE ||
                      orientation == GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE;
        // A landscape page of 400 x 200 points is described as a paper of 200 x 400, which GTK
        // turns back to 400 x 200.
        double width = turned ? settings.paperSize->height : settings.paperSize->width;
        double height = turned ? settings.paperSize->width : settings.paperSize->height;
        g_autofree char* name = g_strdup_printf("custom_%.3fx%.3fpt", width, height);
        // The name stays GTK's key for the size; the page setup shows the display name.
        const char* displayName = settings.paperName.empty() ? name : settings.paperName.c_str();
        g_autoptr(GtkPaperSize) paper =
            gtk_paper_size_new_custom(name, displayName, width, height, GTK_UNIT_POINTS);
        gtk_page_setup_set_paper_size(setup, paper);
    }
    if (settings.margins) {
        gtk_page_setup_set_top_margin(setup, *settings.margins, GTK_UNIT_POINTS);
        gtk_page_setup_set_bottom_margin(setup, *settings.margins, GTK_UNIT_POINTS);
        gtk_page_setup_set_left_margin(setup, *settings.margins, GTK_UNIT_POINTS);
        gtk_page_setup_set_right_margin(setup, *settings.margins, GTK_UNIT_POINTS);
    }
    return owned;
}

GtkLabelPrintJob::GtkLabelPrintJob(platform::ImageView view, Done done)
    : GtkPrintJob(std::move(done)), view_(std::move(view)), operation_(gtk_print_operation_new()) {}

GtkLabelPrintJob::~GtkLabelPrintJob() {
    disconnectAll();
    // The callbacks of running decodings capture this job; cancelling keeps them from being called
    // after it is gone.
    stopDecoding();
    // GTK holds the operation while it prints; without this job it would print empty pages.
    if (!ended()) {
        gtk_print_operation_cancel(operation_.get());
        // GTK waits for a page whose drawing was put off before it sees the cancel.
        if (waiting_) {
            gtk_print_operation_draw_page_finish(operation_.get());
        }
    }
}

std::unique_ptr<GtkLabelPrintJob> GtkLabelPrintJob::start(
    const platform::ImageView& view, const platform::PrintSettings& settings,
    GtkPrintSettings* userSettings, GtkPageSetup* userPageSetup, GtkWindow* parent,
    const std::string& exportPath, Done done) {
    std::unique_ptr<GtkLabelPrintJob> job(new GtkLabelPrintJob(view, std::move(done)));
    GtkPrintOperation* operation = job->operation_.get();
    GObjectPtr<GtkPageSetup> setup = newPageSetup(settings, userPageSetup);
    // Both cases give the height as the page lies, after any turning, which is the measure the
    // stacked frames are cut by.
    job->pageHeight_ = settings.paperSize
                           ? settings.paperSize->height
                           : gtk_page_setup_get_paper_height(setup.get(), GTK_UNIT_POINTS);
    if (userSettings) {
        g_autoptr(GtkPrintSettings) copy = gtk_print_settings_copy(userSettings);
        gtk_print_operation_set_print_settings(operation, copy);
    }
    gtk_print_operation_set_default_page_setup(operation, setup.get());
    // With the full page and points as the unit, the origin is the paper's corner and frame
    // coordinates need no conversion; margins do not shift the drawing.
    gtk_print_operation_set_use_full_page(operation, TRUE);
    gtk_print_operation_set_unit(operation, GTK_UNIT_POINTS);
    // Automatic pagination: as many pages as the stacked labels need; fit: one.
    int pages = 1;
    // With pages of 200 points, a view 601 high needs 4 pages, but one of 600.0000001 still gets
    // 3. An empty view gets one page.
    if (settings.verticalPagination == platform::Pagination::automatic && job->pageHeight_ > 0) {
        // A rounding error of the stacked heights must not make an empty last page.
        pages = std::max(1, int(std::ceil(view.height / job->pageHeight_ - 1e-6)));
    }
    gtk_print_operation_set_n_pages(operation, pages);
    // onDrawPage looks its pages up in these lists, so they must be filled before the operation
    // runs.
    job->placeOnPages(pages);
    if (!settings.jobName.empty()) {
        gtk_print_operation_set_job_name(operation, settings.jobName.c_str());
        job->jobName_ = settings.jobName;
        job->connect(operation, "begin-print", G_CALLBACK(onBeginPrint));
    }
    // Connected before the run, because an export emits these signals before the run returns.
    job->connect(operation, "draw-page", G_CALLBACK(onDrawPage));
    job->connect(operation, "done", G_CALLBACK(onDone));

    g_autoptr(GError) error = nullptr;
    GtkPrintOperationResult result;
    if (parent) {
        gtk_print_operation_set_allow_async(operation, TRUE);
        result = gtk_print_operation_run(operation, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, parent,
                                         &error);
    } else {
        // This run returns only when the export is over. GTK runs the main loop meanwhile, so
        // deferred pages can still be finished.
        gtk_print_operation_set_export_filename(operation, exportPath.c_str());
        result =
            gtk_print_operation_run(operation, GTK_PRINT_OPERATION_ACTION_EXPORT, nullptr, &error);
    }
    if (error) {
        g_debug("label print failed: %s", error->message);
    }
    // An asynchronous run reports its end through "done"; a finished one may not.
    if (result != GTK_PRINT_OPERATION_RESULT_IN_PROGRESS) {
        job->end(result == GTK_PRINT_OPERATION_RESULT_APPLY);
    }
    return job;
}

void GtkLabelPrintJob::onBeginPrint(GtkPrintOperation*, GtkPrintContext* context,
                                    GtkLabelPrintJob* self) {
    // A PDF (a file, or what a queue is sent) carries the job's name as its title too.
    cairo_surface_t* surface = cairo_get_target(gtk_print_context_get_cairo_context(context));
    // Only a PDF surface takes this metadata; other kinds are left alone.
    if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_PDF) {
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, self->jobName_.c_str());
    }
}

namespace {

// Touching an edge does not count: with pages of 200 points, a frame from 200 to 400 is on page 1
// only, not on 0 or 2. Frames without an area are on no page.
bool onPage(const platform::Rect& frame, double top, double bottom) {
    return frame.maxY() > top && frame.minY() < bottom && frame.width > 0 && frame.height > 0;
}

}  // namespace

// Lists for each page the indexes of its images, in the view's order. An image across a page break
// is listed on both pages, and its full pixel count is added to both, since each page decodes the
// whole image. Without a page height the lists stay empty and the pages blank.
void GtkLabelPrintJob::placeOnPages(int pages) {
    pageImages_.assign(std::size_t(pages), {});
    pagePixels_.assign(std::size_t(pages), 0);
    if (pageHeight_ <= 0) {
        return;
    }
    for (std::size_t i = 0; i < view_.images.size(); ++i) {
        const platform::Rect& frame = view_.images[i].frame;
        // The pages around the frame's edges, each checked as it is drawn.
        int first = std::max(0, int(std::floor(frame.minY() / pageHeight_)) - 1);
        // For pages of 200 points and a frame from 390 to 410, the range is 0 to 3, and onPage
        // keeps 1 and 2. The range is deliberately wide, so rounding in the division cannot lose a
        // page.
        int last = std::min(pages - 1, int(std::ceil(frame.maxY() / pageHeight_)));
        for (int page = first; page <= last; ++page) {
            if (onPage(frame, pageHeight_ * page, pageHeight_ * (page + 1))) {
                const auto& image = *view_.images[i].image;
                pageImages_[std::size_t(page)].push_back(i);
                pagePixels_[std::size_t(page)] +=
                    static_cast<long long>(image.pixelWidth()) * image.pixelHeight();
            }
        }
    }
}

void GtkLabelPrintJob::onDrawPage(GtkPrintOperation* operation, GtkPrintContext* context, int page,
                                  GtkLabelPrintJob* self) {
    if (page < 0 || std::size_t(page) >= self->pageImages_.size()) {
        return;
    }
    // Comes before the lookup because it enters a page without images into decoded_ directly, so
    // that such a page never waits.
    self->decodeAhead(page);
    if (auto found = self->decoded_.find(page); found != self->decoded_.end()) {
        self->draw(context, page, found->second);
        return;
    }
    // GTK goes on with the page once its pixels are back (pageDecoded); the main loop is free
    // meanwhile.
    gtk_print_operation_set_defer_drawing(operation);
    // Kept for pageDecoded, which draws after this handler has returned; the destructor also reads
    // waiting_ to release a deferred page.
    self->waiting_ = page;
    self->waitingContext_ = context;
}

// Starts with the page itself and follows the direction of the last move: page 3 after page 4
// gives 3, 2, 1 and so on, within the limits. When a forward run starts again at page 0, the step
// is -1 and only page 0 is returned; page 1 then turns the direction round.
std::vector<int> GtkLabelPrintJob::pagesAhead(int page, std::optional<int> lastPage,
                                              const std::vector<long long>& pagePixels) {
    // GTK goes forwards, or backwards for reversed pages; copies and ranges start again.
    int step = lastPage && page < *lastPage ? -1 : 1;
    std::vector<int> pages;
    long long ahead = 0;
    for (int next = page;
         next >= 0 && std::size_t(next) < pagePixels.size() && int(pages.size()) < lookAheadPages;
         next += step) {
        // The requested page is not counted against the pixel limit: it has to be decoded however
        // large it is.
        if (next != page) {
            ahead += pagePixels[std::size_t(next)];
            if (ahead > lookAheadPixels) {
                break;
            }
        }
        pages.push_back(next);
    }
    return pages;
}

// Moves the window of decoded pages to the given one: pages outside it are dropped or cancelled,
// pages inside it that are neither ready nor running are started.
void GtkLabelPrintJob::decodeAhead(int page) {
    std::vector<int> wanted = pagesAhead(page, lastPage_, pagePixels_);
    // Set only after pagesAhead has compared the page with the previous one.
    lastPage_ = page;
    auto unwanted = [&](const auto& entry) {
        return std::find(wanted.begin(), wanted.end(), entry.first) == wanted.end();
    };
    // Frees the pixels of pages already passed, which keeps memory to the window; a page asked for
    // again is decoded anew.
    std::erase_if(decoded_, unwanted);
    for (auto it = decoding_.begin(); it != decoding_.end();) {
        if (unwanted(*it)) {
            g_cancellable_cancel(it->second.get());
            it = decoding_.erase(it);
        } else {
            ++it;
        }
    }
    for (int next : wanted) {
        if (decoded_.contains(next) || decoding_.contains(next)) {
            continue;
        }
        std::vector<std::shared_ptr<const GdkPixbufImage>> images;
        for (std::size_t i : pageImages_[std::size_t(next)]) {
            // The cast is not checked, so the view's images must be GdkPixbufImage objects.
            images.push_back(std::static_pointer_cast<const GdkPixbufImage>(view_.images[i].image));
        }
        if (images.empty()) {
            decoded_.try_emplace(next);
            continue;
        }
        // Shared by the two callbacks: the worker fills it, and the done callback moves the result
        // out. The worker owns its images too and so touches no member of the job.
        auto pixels = std::make_shared<PagePixels>();
        GObjectPtr<GCancellable> cancellable(g_cancellable_new());
        // Done runs only while the page is still being decoded: leaving decoding_ cancels it.
        runOnWorkerThread(
            cancellable.get(),
            [images = std::move(images), pixels](GCancellable* cancel) {
                // An image that fails to decode still adds a null entry, so positions keep
                // matching pageImages_.
                for (const auto& image : images) {
                    pixels->push_back(image->decode(cancel));
                }
            },
            [this, next, pixels] { pageDecoded(next, std::move(*pixels)); });
        decoding_[next] = std::move(cancellable);
    }
}

void GtkLabelPrintJob::pageDecoded(int page, PagePixels pixels) {
    decoding_.erase(page);
    const PagePixels& kept = decoded_[page] = std::move(pixels);
    // A page decoded ahead of time just stays in decoded_ until onDrawPage asks for it.
    if (waiting_ == page) {
        // Cleared before the page is finished, so the destructor will not finish it a second time.
        waiting_.reset();
        draw(waitingContext_, page, kept);
        gtk_print_operation_draw_page_finish(operation_.get());
    }
}

// Pairs pixels with frames by position, as decodeAhead filled them in the order of pageImages_.
void GtkLabelPrintJob::draw(GtkPrintContext* context, int page, const PagePixels& pixels) const {
    cairo_t* cairo = gtk_print_context_get_cairo_context(context);
    double top = pageHeight_ * page;
    const auto& onThisPage = pageImages_[std::size_t(page)];
    for (std::size_t n = 0; n < onThisPage.size() && n < pixels.size(); ++n) {
        GdkPixbuf* pixbuf = pixels[n].get();
        // An image without pixels leaves its place blank; the rest of the page is still drawn.
        if (!pixbuf) {
            continue;
        }
        const auto& frame = view_.images[onThisPage[n]].frame;
        int width = gdk_pixbuf_get_width(pixbuf);
        int height = gdk_pixbuf_get_height(pixbuf);
        cairo_save(cairo);
        // Cuts an image that crosses a page break to this page's part. The clip is set after the
        // save, so the restore lifts it for the next image.
        cairo_rectangle(cairo, 0, 0, view_.width, pageHeight_);
        cairo_clip(cairo);
        cairo_translate(cairo, frame.x, frame.y - top);
        // User space now counts image pixels. On page 1 of 200 points, a frame at y 250 with
        // height 100 starts at 50, and an image 400 pixels high is scaled by 0.25.
        cairo_scale(cairo, frame.width / width, frame.height / height);
        gdk_cairo_set_source_pixbuf(cairo, pixbuf, 0, 0);
        // Stretched edges stay sharp up to the frame's border.
        cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
        cairo_rectangle(cairo, 0, 0, width, height);
        cairo_fill(cairo);
        cairo_restore(cairo);
    }
}

// May be called repeatedly: end and the destructor both do, and the second call finds both maps
// empty.
void GtkLabelPrintJob::stopDecoding() {
    for (auto& [page, cancellable] : decoding_) {
        g_cancellable_cancel(cancellable.get());
    }
    decoding_.clear();
    decoded_.clear();
}

void GtkLabelPrintJob::onDone(GtkPrintOperation* operation, GtkPrintOperationResult result,
                              GtkLabelPrintJob* self) {
    if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
        g_autoptr(GError) error = nullptr;
        gtk_print_operation_get_error(operation, &error);
        g_debug("label print failed: %s", error ? error->message : "");
    }
    self->end(result == GTK_PRINT_OPERATION_RESULT_APPLY);
}

// Anything but an applied result, be it a cancel or an error, counts as not printed and carries no
// settings. After printing, the outcome gets its own copy of the settings the operation used.
void GtkLabelPrintJob::end(bool printed) {
    // Stopped before the outcome is reported, so no decoded page arrives after it.
    stopDecoding();
    PrintOutcome outcome{.printed = printed};
    if (printed) {
        if (GtkPrintSettings* used = gtk_print_operation_get_print_settings(operation_.get())) {
            outcome.settings.reset(gtk_print_settings_copy(used));
        }
    }
    finish(std::move(outcome));
}

}  // namespace hearthmill::gtk
