// Prints a web page, either straight to a PDF path or through a dialog to what the user picks.
// Control runs from start through onResponse, if a dialog is shown, to print, which may shrink the
// page by script first, and on to printNow. There WebKit either prints by itself or writes a PDF
// to a spool folder, which sendToQueue hands to the chosen printer; queueJob_ tells the two routes
// apart once the rendering ends. Answers come later, so disconnected handlers, the cancellable and
// a weak pointer to alive_ keep late ones from a job that is gone. The outcomes meet in end.
#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/WebKitPagePrint.h"

#include <glib/gstdio.h>

#include <utility>

#include "platform/gtk/GtkLabelPrintJob.h"

namespace hearthmill::gtk {

namespace {
// WebKitGTK prints a page's length at 0.8 points per CSS pixel (measured on the PDF it writes;
// the width is fitted to the paper's on its own).
constexpr double printPixelsPerPoint = 1.25;
// An IPP name holds at most this many bytes; a queue refuses a job with a longer one.
constexpr std::size_t jobNameLimit = 255;
// The path is built anew from this name and spoolFolder_ when the file is written, sent and
// removed, so all three must use the same name.
constexpr const char* spoolFileName = "page.pdf";
}  // namespace

WebKitPagePrint::WebKitPagePrint(WebKitWebView* view, std::shared_ptr<void> keepAlive, bool onePage,
                                 std::string jobName, Done done)
    : GtkPrintJob(std::move(done)),
      view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      keepAlive_(std::move(keepAlive)),
      onePage_(onePage),
      jobName_(std::move(jobName)),
      alive_(std::make_shared<WebKitPagePrint*>(this)),
      cancellable_(g_cancellable_new()) {}

WebKitPagePrint::~WebKitPagePrint() {
    // Handlers carry a bare pointer to this job, so they go before anything else is torn down.
    disconnectAll();
    // A pending script also holds a bare pointer; cancelling makes onShrunk return before it reads
    // it.
    g_cancellable_cancel(cancellable_.get());
    // A queue still reading the file holds it open.
    removeSpoolFile();
}

std::unique_ptr<WebKitPagePrint> WebKitPagePrint::start(
    WebKitWebView* view, std::shared_ptr<void> keepAlive, const platform::PrintSettings& settings,
    GtkPrintSettings* userSettings, GtkPageSetup* userPageSetup, GtkWindow* parent,
    const std::string& exportPath, Done done) {
    // Only a page with a paper size of its own and "fit" pagination is forced onto one sheet;
    // other pages run to as many sheets as they need.
    bool onePage = settings.paperSize && settings.verticalPagination == platform::Pagination::fit;
    std::unique_ptr<WebKitPagePrint> job(new WebKitPagePrint(view, std::move(keepAlive), onePage,
                                                             settings.jobName, std::move(done)));
    // A label's colours are backgrounds.
    webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(view), TRUE);
    if (settings.paperSize) {
        job->pageSetup_ = GtkLabelPrintJob::newPageSetup(settings, userPageSetup);
    } else {
        // The user's setup and settings are copied, because the dialog's answer and the page range
        // of a one-page job change the job's own.
        job->pageSetup_.reset(userPageSetup ? gtk_page_setup_copy(userPageSetup)
                                            : gtk_page_setup_new());
    }
    job->settings_.reset(userSettings ? gtk_print_settings_copy(userSettings)
                                      : gtk_print_settings_new());
    if (!parent) {
        g_autofree char* uri = g_filename_to_uri(exportPath.c_str(), nullptr, nullptr);
        gtk_print_settings_set_printer(job->settings_.get(), "Print to File");
        gtk_print_settings_set(job->settings_.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        gtk_print_settings_set(job->settings_.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        job->print();
        return job;
    }
    job->dialog_ = ownToplevel(gtk_print_unix_dialog_new(nullptr, parent));
    GtkWidget* dialog = job->dialog_.get();
    auto* unixDialog = GTK_PRINT_UNIX_DIALOG(dialog);
    gtk_print_unix_dialog_set_settings(unixDialog, job->settings_.get());
    gtk_print_unix_dialog_set_page_setup(unixDialog, job->pageSetup_.get());
    // The paper can then be changed in the dialog itself, which is why onResponse reads the page
    // setup back as well as the settings.
    gtk_print_unix_dialog_set_embed_page_setup(unixDialog, TRUE);
    // These are what the application can do itself, so the dialog offers them even for a printer
    // that lacks them.
    gtk_print_unix_dialog_set_manual_capabilities(
        unixDialog,
        GtkPrintCapabilities(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                             GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE |
                             GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_GENERATE_PDF));
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    job->connect(dialog, "response", G_CALLBACK(onResponse));
    gtk_widget_show(dialog);
    return job;
}

void WebKitPagePrint::onResponse(GtkDialog* dialog, int response, WebKitPagePrint* self) {
    auto* unixDialog = GTK_PRINT_UNIX_DIALOG(dialog);
    if (response == GTK_RESPONSE_OK) {
        self->settings_.reset(gtk_print_unix_dialog_get_settings(unixDialog));
        if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(unixDialog)) {
            gtk_print_settings_set_printer(self->settings_.get(), gtk_printer_get_name(printer));
            // The dialog owns the printer it returns; the job needs a reference of its own to use
            // it after the dialog has gone.
            self->printer_.reset(GTK_PRINTER(g_object_ref(printer)));
        }
        self->pageSetup_.reset(
            gtk_page_setup_copy(gtk_print_unix_dialog_get_page_setup(unixDialog)));
    }
    // Everything needed has been read by now: the dialog's pointers must not be used below this
    // line.
    self->dialog_.reset();
    if (response == GTK_RESPONSE_OK) {
        self->print();
    } else {
        self->end(false);
    }
}

void WebKitPagePrint::print() {
    if (!onePage_) {
        printNow();
        return;
    }
    // WebKit has no "fit to one page": the body of the off-screen copy is shrunk, as a
    // picture, until its whole length fits one sheet. The root is cut to one sheet, so that
    // the rest of the length gives no further sheets.
    double pageHeight =
        gtk_page_setup_get_page_height(pageSetup_.get(), GTK_UNIT_POINTS) * printPixelsPerPoint;
    // JavaScript needs a point as the decimal sign. A plain %f follows the locale, and "1052,5"
    // would arrive as two arguments. For example, a printable height of 842 points gives 1052.5
    // pixels; a body 2105 pixels long is then scaled by 0.5, and one of 900 pixels is left as it
    // is.
    char height[G_ASCII_DTOSTR_BUF_SIZE];
    g_autofree char* script = g_strdup_printf(
        "(function (pageHeight) {"
        " var root = document.documentElement, body = document.body;"
        " if (!body) return;"
        " var height = Math.max(root.scrollHeight, body.scrollHeight);"
        " if (height <= pageHeight) return;"
        " root.style.height = pageHeight + 'px';"
        " root.style.overflow = 'hidden';"
        " body.style.transformOrigin = '0 0';"
        " body.style.transform = 'scale(' + pageHeight / height + ')';"
        "})(%s)",
        g_ascii_dtostr(height, sizeof height, pageHeight));
    webkit_web_view_evaluate_javascript(view_.get(), script, -1, nullptr, nullptr,
                                        cancellable_.get(), onShrunk, this);
}

void WebKitPagePrint::onShrunk(GObject* view, GAsyncResult* result, gpointer data) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    // This test must come before any use of data, which may point to a destroyed job.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        // The job is gone.
        return;
    }
    // A failed script does not stop the job: the page is printed unshrunk, still limited to its
    // first sheet.
    if (!value) {
        g_debug("page not fitted to one sheet: %s", error ? error->message : "");
    }
    static_cast<WebKitPagePrint*>(data)->printNow();
}

void WebKitPagePrint::printNow() {
    if (onePage_) {
        // The rest of the layout's length, now empty, must not become further sheets.
        GtkPageRange first{0, 0};
        // Page ranges count from zero, so 0 to 0 is the first sheet. It is set on settings_ before
        // the routes part, so the queue's job and WebKit's own printing both get it.
        gtk_print_settings_set_print_pages(settings_.get(), GTK_PRINT_PAGES_RANGES);
        gtk_print_settings_set_page_ranges(settings_.get(), &first, 1);
    }
    if (printForQueue()) {
        return;
    }
    runOperation(settings_.get());
}

// Takes the settings as an argument because the queue route renders with altered ones, while
// settings_ stays as it is for the outcome. The signals are connected before printing starts, so
// that an early end is not missed.
void WebKitPagePrint::runOperation(GtkPrintSettings* settings) {
    operation_.reset(webkit_print_operation_new(view_.get()));
    webkit_print_operation_set_print_settings(operation_.get(), settings);
    webkit_print_operation_set_page_setup(operation_.get(), pageSetup_.get());
    connect(operation_.get(), "finished", G_CALLBACK(onFinished));
    connect(operation_.get(), "failed", G_CALLBACK(onFailed));
    webkit_print_operation_print(operation_.get());
}

bool WebKitPagePrint::printForQueue() {
    // A file the user chose is named by the user: WebKit writes it itself.
    GtkPrinter* printer = printer_.get();
    // No printer is set when there was no dialog. Returning false here or below, before queueJob_
    // exists, lets printNow fall back to WebKit's own printing.
    if (!printer || gtk_printer_is_virtual(printer) || !gtk_printer_accepts_pdf(printer)) {
        return false;
    }
    g_autoptr(GError) error = nullptr;
    g_autofree char* folder = g_dir_make_tmp("hearthmill-print-XXXXXX", &error);
    if (!folder) {
        g_debug("page job left to WebKit: %s", error->message);
        return false;
    }
    // Noted as soon as the folder exists, so that end or the destructor removes it whatever
    // happens next.
    spoolFolder_ = folder;
    // The printer's back end takes from the settings what the queue does itself (copies,
    // collation, order, the odd or even sheets) and leaves the rest in the job.
    g_autoptr(GtkPrintSettings) queueSettings = gtk_print_settings_copy(settings_.get());
    queueJob_.reset(
        gtk_print_job_new(queueJobName().c_str(), printer, queueSettings, pageSetup_.get()));
    ::GtkPrintJob* job = queueJob_.get();
    // WebKit lays the pages out from these, as it reads them from the job it would make.
    g_autoptr(GtkPrintSettings) render = gtk_print_settings_copy(settings_.get());
    // From here the rendering gets only what the queue leaves to the application. If three copies
    // are asked for and the queue makes them, the job's count is 1 and the PDF holds one copy;
    // otherwise the count stays 3 and WebKit writes all three. Copying the user's settings
    // unchanged could apply them twice.
    int rangeCount = 0;
    GtkPageRange* ranges = gtk_print_job_get_page_ranges(job, &rangeCount);
    gtk_print_settings_set_print_pages(render, gtk_print_job_get_pages(job));
    gtk_print_settings_set_page_ranges(render, ranges, rangeCount);
    gtk_print_settings_set_n_copies(render, gtk_print_job_get_num_copies(job));
    gtk_print_settings_set_collate(render, gtk_print_job_get_collate(job));
    gtk_print_settings_set_reverse(render, gtk_print_job_get_reverse(job));
    gtk_print_settings_set_page_set(render, gtk_print_job_get_page_set(job));
    gtk_print_settings_set_number_up(render, gtk_print_job_get_n_up(job));
    gtk_print_settings_set_number_up_layout(render, gtk_print_job_get_n_up_layout(job));
    // GTK's file printer, under the name its back end gives it in this language.
    gtk_print_settings_set_printer(render, g_dgettext("gtk30", "Print to File"));
    gtk_print_settings_set(render, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    g_autofree char* path = g_build_filename(folder, spoolFileName, nullptr);
    g_autofree char* uri = g_filename_to_uri(path, nullptr, nullptr);
    gtk_print_settings_set(render, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);

    // queueJob_ must be set by now: onFinished looks at it to know that the PDF still has to be
    // sent.
    runOperation(render);
    return true;
}

// The page's title comes first, then the caller's name, then the application's; the result can
// still be empty if none is set.
std::string WebKitPagePrint::queueJobName() const {
    // g_strstrip edits its text in place, so it works on a copy of WebKit's title. A title of
    // blanks alone counts as none.
    g_autofree char* title = g_strdup(webkit_web_view_get_title(view_.get()));
    std::string name = title ? g_strstrip(title) : "";
    if (name.empty()) {
        name = jobName_;
    }
    if (name.empty() && g_get_application_name()) {
        name = g_get_application_name();
    }
    if (name.size() > jobNameLimit) {
        // The name is longer than the limit, so name[end] exists. With 254 ASCII bytes and then a
        // two-byte character, byte 255 is a continuation byte; end steps back to 254, where the
        // character starts, and the whole character is dropped.
        std::size_t end = jobNameLimit;
        // Back to the first byte of the character the limit falls in.
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
            --end;
        }
        name.resize(end);
    }
    return name;
}

void WebKitPagePrint::sendToQueue() {
    g_autofree char* path = g_build_filename(spoolFolder_.c_str(), spoolFileName, nullptr);
    g_autoptr(GError) error = nullptr;
    if (!gtk_print_job_set_source_file(queueJob_.get(), path, &error)) {
        g_debug("page not sent to the queue: %s", error->message);
        end(false);
        return;
    }
    // The answer may come after this job is destroyed, so it gets a weak pointer on the heap
    // instead of this; the last argument frees that pointer when GTK is done with it.
    gtk_print_job_send(
        queueJob_.get(), onSent, new std::weak_ptr<WebKitPagePrint*>(alive_),
        +[](gpointer alive) { delete static_cast<std::weak_ptr<WebKitPagePrint*>*>(alive); });
}

void WebKitPagePrint::onSent(::GtkPrintJob*, gpointer alive, const GError* error) {
    // Locking keeps only the shared pointer cell alive, not the job itself, so nothing of the job
    // is used after end.
    auto self = static_cast<std::weak_ptr<WebKitPagePrint*>*>(alive)->lock();
    if (!self) {
        // The job is gone.
        return;
    }
    if (error) {
        g_debug("page not taken by the queue: %s", error->message);
    }
    (*self)->end(error == nullptr);
}

// Called by both end and the destructor; clearing the folder's name makes a second call do
// nothing. The file goes first, since only an empty folder can be removed.
void WebKitPagePrint::removeSpoolFile() {
    if (spoolFolder_.empty()) {
        return;
    }
    g_autofree char* path = g_build_filename(spoolFolder_.c_str(), spoolFileName, nullptr);
    g_remove(path);
    g_rmdir(spoolFolder_.c_str());
    spoolFolder_.clear();
}

void WebKitPagePrint::onFinished(WebKitPrintOperation*, WebKitPagePrint* self) {
    // For a queue, "finished" means only that the PDF is written; the job goes on until onSent.
    if (self->queueJob_) {
        self->sendToQueue();
        return;
    }
    self->end(true);
}

void WebKitPagePrint::onFailed(WebKitPrintOperation*, GError* error, WebKitPagePrint* self) {
    g_debug("page print failed: %s", error ? error->message : "");
    self->end(false);
}

// For a queue, printed means that the queue took the file, not that paper came out. Settings and
// page setup are handed over only on success, as copies that outlive the job. finish comes last,
// and callers touch nothing of the job afterwards.
void WebKitPagePrint::end(bool printed) {
    removeSpoolFile();
    PrintOutcome outcome{.printed = printed};
    if (printed) {
        outcome.settings.reset(gtk_print_settings_copy(settings_.get()));
        outcome.pageSetup.reset(gtk_page_setup_copy(pageSetup_.get()));
    }
    finish(std::move(outcome));
}

}  // namespace hearthmill::gtk
