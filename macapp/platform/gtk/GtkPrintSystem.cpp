// Starts label and page print jobs from one remembered pair of print settings and page setup, and
// takes the user's confirmed choices back into that pair and its file. A run method resolves the
// platform objects to their GTK ones, marks the dialog open and passes the started job to keep;
// the job's outcome callback clears the mark and stores the choices. An ended job stays in jobs_
// until an idle call removes it. PNG decoding alone is sent to a worker thread.
#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/GtkPrintSystem.h"

#include <gtk/gtkunixprint.h>

#include "platform/gtk/GdkPixbufImage.h"
#include "platform/gtk/GtkLabelPrintJob.h"
#include "platform/gtk/GtkMainWindow.h"
#include "platform/gtk/WebKitOffscreenView.h"
#include "platform/gtk/WebKitPagePrint.h"
#include "platform/gtk/WebKitWebViewHost.h"
#include "platform/gtk/WorkerThread.h"

namespace hearthmill::gtk {

namespace {

constexpr const char* pageSetupGroup = "Page Setup";

GtkWindow* parentOf(platform::Window& window) {
    auto* main = dynamic_cast<GtkMainWindow*>(&window);
    return main ? main->gtkWindow() : nullptr;
}

// The pointer is borrowed from the view, and null for a view of neither kind, which callers must
// check.
WebKitWebView* webKitViewOf(platform::WebView& view) {
    if (auto* host = dynamic_cast<WebKitWebViewHost*>(&view)) {
        return WEBKIT_WEB_VIEW(host->widget());
    }
    if (auto* offscreen = dynamic_cast<WebKitOffscreenView*>(&view)) {
        return offscreen->view();
    }
    return nullptr;
}

}  // namespace

GtkPrintSystem::GtkPrintSystem(std::string settingsFile)
    : settingsFile_(std::move(settingsFile)), cancellable_(g_cancellable_new()) {
    // One file holds both: the settings in GTK's default group, the page setup in its own. Each is
    // read by itself, so a missing file or a missing group leaves just that member empty, and the
    // defaults below fill it.
    if (!settingsFile_.empty()) {
        settings_.reset(gtk_print_settings_new_from_file(settingsFile_.c_str(), nullptr));
        g_autoptr(GKeyFile) file = g_key_file_new();
        if (g_key_file_load_from_file(file, settingsFile_.c_str(), G_KEY_FILE_NONE, nullptr)) {
            pageSetup_.reset(gtk_page_setup_new_from_key_file(file, pageSetupGroup, nullptr));
        }
    }
    if (!settings_) {
        settings_.reset(gtk_print_settings_new());
    }
    if (!pageSetup_) {
        pageSetup_.reset(gtk_page_setup_new());
    }
}

GtkPrintSystem::~GtkPrintSystem() {
    // A decoding still running ends at its next piece; its result is then dropped.
    g_cancellable_cancel(cancellable_.get());
}

void GtkPrintSystem::decodePngImages(std::vector<std::string> files,
                                     std::function<void(DecodedImages)> done) {
    // Shared by both threads; the worker is done with it before done runs.
    struct Decoding {
        std::vector<std::string> files;
        DecodedImages images;
    };
    auto decoding = std::make_shared<Decoding>(Decoding{.files = std::move(files), .images = {}});
    // A decoding still running when this object ends reports nothing.
    runOnWorkerThread(
        cancellable_.get(),
        [decoding](GCancellable* cancellable) {
            // The images come out in the order of the files, and each file's bytes are moved out
            // as its turn comes.
            for (auto& file : decoding->files) {
                decoding->images.push_back(GdkPixbufImage::fromData(std::move(file), cancellable));
            }
            decoding->files.clear();
        },
        [decoding, done = std::move(done)] { done(std::move(decoding->images)); });
}

std::unique_ptr<platform::WebView> GtkPrintSystem::createOffscreenWebView(
    platform::WebView& sharingWith, double width, double height) {
    // In the shown view's web process: a print starts no process of its own, and the page is
    // the server's, as the shown one is.
    WebKitWebView* related = webKitViewOf(sharingWith);
    WebKitWebContext* context =
        related ? webkit_web_view_get_context(related) : webkit_web_context_get_default();
    return std::make_unique<WebKitOffscreenView>(context, width, height, related);
}

void GtkPrintSystem::presentPrintDialog() {
    // The list is the caller's to free, but the windows in it are GTK's: g_autoptr frees the list
    // cells alone.
    g_autoptr(GList) windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_PRINT_UNIX_DIALOG(item->data) &&
            gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            gtk_window_present(GTK_WINDOW(item->data));
        }
    }
}

void GtkPrintSystem::runImageJob(const platform::ImageView& view,
                                 const platform::PrintSettings& settings, platform::Window& window,
                                 std::function<void(bool)> done) {
    // Without the main window there is nobody to ask: the job did not run.
    GtkWindow* parent = parentOf(window);
    if (!parent) {
        done(false);
        return;
    }
    // Set before the start, as a job can end inside it: set afterwards, the flag would overwrite
    // the callback's false and stay true.
    dialogOpen_ = true;
    keep(GtkLabelPrintJob::start(view, settings, settings_.get(), pageSetup_.get(), parent, {},
                                 [this, done](PrintOutcome outcome) {
                                     // Cleared before done runs, so that done already sees the
                                     // dialog as closed.
                                     dialogOpen_ = false;
                                     if (outcome.settings) {
                                         keepSettings(outcome.settings.get());
                                     }
                                     done(outcome.printed);
                                 }));
}

void GtkPrintSystem::runPageJob(platform::WebView& view, const platform::PrintSettings& settings,
                                platform::Window& window) {
    WebKitWebView* webKitView = webKitViewOf(view);
    GtkWindow* parent = parentOf(window);
    if (!webKitView || !parent) {
        return;
    }
    // The job shares ownership of an off-screen view's surface; for a shown view this stays empty.
    std::shared_ptr<void> keepAlive;
    if (auto* offscreen = dynamic_cast<WebKitOffscreenView*>(&view)) {
        keepAlive = offscreen->surface();
    }
    dialogOpen_ = true;
    // Worked out now, because the callback may run after the settings reference has gone. A job
    // that names its own paper size gives false, and its page setup is then not kept.
    bool onUsersPaper = !settings.paperSize;
    keep(WebKitPagePrint::start(webKitView, std::move(keepAlive), settings, settings_.get(),
                                pageSetup_.get(), parent, {},
                                [this, onUsersPaper](PrintOutcome outcome) {
                                    dialogOpen_ = false;
                                    if (outcome.settings) {
                                        keepSettings(outcome.settings.get());
                                    }
                                    if (outcome.pageSetup && onUsersPaper) {
                                        keepPageSetup(outcome.pageSetup.get());
                                    }
                                }));
}

void GtkPrintSystem::keep(std::unique_ptr<GtkPrintJob> job) {
    GtkPrintJob* kept = jobs_.emplace_back(std::move(job)).get();
    // One idle source serves all jobs: if two end before it runs, the second finds dropping_ set
    // and adds nothing, and a single pass removes both.
    auto dropSoon = [this] {
        if (!dropping_) {
            dropping_.reset(g_idle_add(
                +[](gpointer self) {
                    static_cast<GtkPrintSystem*>(self)->dropEndedJobs();
                    return G_SOURCE_REMOVE;
                },
                this));
        }
    };
    if (kept->ended()) {
        // An export ends before it is handed over.
        dropSoon();
    } else {
        // Set only on a job still running: finish calls whenEnded_ once, so a job that has already
        // ended would never call it.
        kept->whenEnded(dropSoon);
    }
}

void GtkPrintSystem::dropEndedJobs() {
    // The source ends with this call.
    dropping_.release();
    jobs_.remove_if([](const auto& job) { return job->ended(); });
}

void GtkPrintSystem::keepSettings(GtkPrintSettings* used) {
    // A copy, so the keys unset below stay in the job's own object. It is made before the old
    // settings are let go, which lets keepPageSetup pass settings_ itself.
    settings_.reset(gtk_print_settings_copy(used));
    // What belongs to one job, not to the user's choice of printer and options.
    for (const char* key :
         {GTK_PRINT_SETTINGS_PAPER_FORMAT, GTK_PRINT_SETTINGS_PAPER_WIDTH,
          GTK_PRINT_SETTINGS_PAPER_HEIGHT, GTK_PRINT_SETTINGS_ORIENTATION, GTK_PRINT_SETTINGS_SCALE,
          GTK_PRINT_SETTINGS_PRINT_PAGES, GTK_PRINT_SETTINGS_PAGE_RANGES}) {
        gtk_print_settings_unset(settings_.get(), key);
    }
    if (settingsFile_.empty()) {
        return;
    }
    // The key file starts empty and replaces the whole file on disk, so both groups are written
    // even when only one has changed.
    g_autoptr(GKeyFile) file = g_key_file_new();
    gtk_print_settings_to_key_file(settings_.get(), file, nullptr);
    gtk_page_setup_to_key_file(pageSetup_.get(), file, pageSetupGroup);
    g_autoptr(GError) error = nullptr;
    g_autofree char* folder = g_path_get_dirname(settingsFile_.c_str());
    // Readable by the user alone when created; an existing folder is left as it is. A failure here
    // shows up as a failed save.
    g_mkdir_with_parents(folder, 0700);
    // A failed save costs only the next run's starting point: the settings in memory still serve
    // later jobs.
    if (!g_key_file_save_to_file(file, settingsFile_.c_str(), &error)) {
        g_debug("print settings not kept: %s", error->message);
    }
}

void GtkPrintSystem::keepPageSetup(GtkPageSetup* used) {
    pageSetup_.reset(gtk_page_setup_copy(used));
    // Writes the file, now with the new page setup; the settings pass through unchanged.
    keepSettings(settings_.get());
}

}  // namespace hearthmill::gtk
