#pragma once

#include <gtk/gtk.h>

#include <list>
#include <memory>
#include <string>

#include "platform/PrintSystem.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GtkPrintJob.h"

namespace hearthmill::gtk {

// PNG images through gdk-pixbuf on a worker thread, off-screen web views, and print jobs: label
// images through GtkPrintOperation, web pages through WebKitPrintOperation. The user's print
// settings (the printer, its options, the output file) and page setup are shared by all jobs, kept
// in a file across runs as desktop programs do, and updated by every job the user confirms; a
// label's paper never becomes the user's paper. It owns the jobs it runs: each is dropped soon
// after its end, and those still running end with it, silently.
class GtkPrintSystem final : public platform::PrintSystem {
  public:
    // settingsFile: where the user's print settings are kept; empty keeps them in memory.
    explicit GtkPrintSystem(std::string settingsFile);
    ~GtkPrintSystem() override;
    GtkPrintSystem(const GtkPrintSystem&) = delete;
    GtkPrintSystem& operator=(const GtkPrintSystem&) = delete;

    void decodePngImages(std::vector<std::string> files,
                         std::function<void(DecodedImages)> done) override;
    std::unique_ptr<platform::WebView> createOffscreenWebView(platform::WebView& sharingWith,
                                                              double width, double height) override;
    bool isPrintDialogOpen() const override { return dialogOpen_; }
    void presentPrintDialog() override;
    void runImageJob(const platform::ImageView& view, const platform::PrintSettings& settings,
                     platform::Window& window, std::function<void(bool)> done) override;
    void runPageJob(platform::WebView& view, const platform::PrintSettings& settings,
                    platform::Window& window) override;

  private:
    void keepSettings(GtkPrintSettings* used);
    void keepPageSetup(GtkPageSetup* used);
    // Holds the job until it has ended.
    void keep(std::unique_ptr<GtkPrintJob> job);
    void dropEndedJobs();

    std::string settingsFile_;
    GObjectPtr<GtkPrintSettings> settings_;
    GObjectPtr<GtkPageSetup> pageSetup_;
    bool dialogOpen_ = false;
    // Cancels the decodings still running when this object ends: they report nothing.
    GObjectPtr<GCancellable> cancellable_;
    std::list<std::unique_ptr<GtkPrintJob>> jobs_;
    // Drops the ended jobs once GTK is out of their signals; declared last, so it goes first.
    SourceId dropping_;
};

}  // namespace hearthmill::gtk
