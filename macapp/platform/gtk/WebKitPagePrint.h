#pragma once

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "platform/PrintSystem.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GtkPrintJob.h"
#include "platform/gtk/GtkToplevel.h"

namespace hearthmill::gtk {

// One print job of a web page through WebKitPrintOperation. The print dialog is our own
// window-modal GtkPrintUnixDialog, answered asynchronously, because WebKit's own dialog runs a
// nested loop that would hold up quitting. It keeps the page alive until it ends, and its
// owner keeps it; dropped before its end, it closes its dialog.
//
// WebKit names every job it sends "<application> job #N". So that a queue, and a file a queue
// writes, says what it holds, a job for a queue is made here under the page's title: WebKit
// writes the page as PDF to a private file, laid out for the job exactly as it would lay it
// out for the queue (the pages, copies and order the queue leaves to the application), and
// the file goes to the queue as that job.
class WebKitPagePrint final : public GtkPrintJob {
  public:
    ~WebKitPagePrint() override;

    // With a parent the dialog is shown on it; without, the page is written as PDF to
    // exportPath with no dialog. keepAlive is held as long as the job.
    [[nodiscard]] static std::unique_ptr<WebKitPagePrint> start(
        WebKitWebView* view, std::shared_ptr<void> keepAlive,
        const platform::PrintSettings& settings, GtkPrintSettings* userSettings,
        GtkPageSetup* userPageSetup, GtkWindow* parent, const std::string& exportPath, Done done);

  private:
    WebKitPagePrint(WebKitWebView* view, std::shared_ptr<void> keepAlive, bool onePage,
                    std::string jobName, Done done);
    static void onResponse(GtkDialog* dialog, int response, WebKitPagePrint* self);
    static void onShrunk(GObject* view, GAsyncResult* result, gpointer self);
    static void onFinished(WebKitPrintOperation* operation, WebKitPagePrint* self);
    static void onFailed(WebKitPrintOperation* operation, GError* error, WebKitPagePrint* self);
    void print();
    void printNow();
    // WebKit prints the page with these settings and the job's page setup.
    void runOperation(GtkPrintSettings* settings);
    // The queue's job made, and WebKit's rendering for it started; false leaves it to WebKit.
    bool printForQueue();
    void sendToQueue();
    static void onSent(::GtkPrintJob* job, gpointer alive, const GError* error);
    std::string queueJobName() const;
    void removeSpoolFile();
    void end(bool printed);

    GObjectPtr<WebKitWebView> view_;
    std::shared_ptr<void> keepAlive_;
    bool onePage_;
    GObjectPtr<GtkPrintSettings> settings_;
    GObjectPtr<GtkPageSetup> pageSetup_;
    ToplevelPtr dialog_;
    GObjectPtr<WebKitPrintOperation> operation_;
    // What names a job when the page has no title.
    std::string jobName_;
    // The printer the user chose in the dialog.
    GObjectPtr<GtkPrinter> printer_;
    // The job for that printer, while WebKit writes its document to the spool file.
    GObjectPtr<::GtkPrintJob> queueJob_;
    std::string spoolFolder_;
    // Lets the queue's answer know whether this job still exists.
    std::shared_ptr<WebKitPagePrint*> alive_;
    // Cancelled when the job goes, so that a script's late answer finds nothing of it.
    GObjectPtr<GCancellable> cancellable_;
};

}  // namespace hearthmill::gtk
