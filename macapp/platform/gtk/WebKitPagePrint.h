#pragma once

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/PrintSystem.h"
#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

// One print job of a web page through WebKitPrintOperation. The print dialog is our own
// window-modal GtkPrintUnixDialog, answered asynchronously, because WebKit's own dialog runs a
// nested loop that would hold up quitting. It keeps the page alive until it ends.
class WebKitPagePrint {
  public:
    struct Outcome {
        bool printed = false;
        GObjectPtr<GtkPrintSettings> settings;
        GObjectPtr<GtkPageSetup> pageSetup;
    };

    // With a parent the dialog is shown on it; without, the page is written as PDF to
    // exportPath with no dialog. keepAlive is held until the job ends.
    static void start(WebKitWebView* view, std::shared_ptr<void> keepAlive,
                      const platform::PrintSettings& settings, GtkPrintSettings* userSettings,
                      GtkPageSetup* userPageSetup, GtkWindow* parent, const std::string& exportPath,
                      std::function<void(Outcome)> done);

  private:
    WebKitPagePrint(WebKitWebView* view, std::shared_ptr<void> keepAlive, bool onePage,
                    std::function<void(Outcome)> done);
    static void onResponse(GtkDialog* dialog, int response, WebKitPagePrint* self);
    static void onShrunk(GObject* view, GAsyncResult* result, gpointer self);
    static void onFinished(WebKitPrintOperation* operation, WebKitPagePrint* self);
    static void onFailed(WebKitPrintOperation* operation, GError* error, WebKitPagePrint* self);
    void print();
    void printNow();
    void finish(bool printed);

    GObjectPtr<WebKitWebView> view_;
    std::shared_ptr<void> keepAlive_;
    bool onePage_;
    std::function<void(Outcome)> done_;
    GObjectPtr<GtkPrintSettings> settings_;
    GObjectPtr<GtkPageSetup> pageSetup_;
    GObjectPtr<WebKitPrintOperation> operation_;
    bool finished_ = false;
};

}  // namespace hearthmill::gtk
