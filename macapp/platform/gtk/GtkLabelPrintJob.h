#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/PrintSystem.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GtkPrintJob.h"

namespace hearthmill::gtk {

// One print job of label images through GtkPrintOperation: the images stacked as the view
// describes them, cut into pages of the paper's height, each drawn stretched into its frame.
// The settings' job name names it in print queues and titles the PDF it makes.
// A page's images are decoded on worker threads when GTK asks for the page, with the next few
// pages in the order GTK goes, and let go of once GTK has moved on: a sheet holds a few pages'
// pixels whatever its length. A page whose pixels are not back yet is drawn when they are.
// Its owner keeps it until GTK reports it done; dropped before, it cancels the operation.
class GtkLabelPrintJob final : public GtkPrintJob {
  public:
    ~GtkLabelPrintJob() override;

    // The page setup a label job prints on: the paper of the settings in the orientation they
    // ask, no margins. Absent values come from the user's page setup.
    static GObjectPtr<GtkPageSetup> newPageSetup(const platform::PrintSettings& settings,
                                                 GtkPageSetup* userPageSetup);

    // With a parent the print dialog is shown on it (window-modal, not blocking); without,
    // the job is written as PDF to exportPath with no dialog, and may have ended on return.
    [[nodiscard]] static std::unique_ptr<GtkLabelPrintJob> start(
        const platform::ImageView& view, const platform::PrintSettings& settings,
        GtkPrintSettings* userSettings, GtkPageSetup* userPageSetup, GtkWindow* parent,
        const std::string& exportPath, Done done);

    // At most this many pages are decoded ahead of GTK, the page it draws included, and no
    // more pixels than lookAheadPixels (64 MiB in colour) beyond that page's own.
    static constexpr int lookAheadPages = 8;
    static constexpr long long lookAheadPixels = 16LL * 1024 * 1024;
    // The pages to have decoded when GTK asks for this one, given the pixels of every page: it,
    // then those after it in the direction GTK goes (backwards once it asks for an earlier
    // page than the last), within both limits above.
    static std::vector<int> pagesAhead(int page, std::optional<int> lastPage,
                                       const std::vector<long long>& pagePixels);

  private:
    // The pixels of a page's images, in the order of pageImages_, null where one gave none.
    using PagePixels = std::vector<GObjectPtr<GdkPixbuf>>;

    GtkLabelPrintJob(platform::ImageView view, Done done);
    static void onBeginPrint(GtkPrintOperation* operation, GtkPrintContext* context,
                             GtkLabelPrintJob* self);
    static void onDrawPage(GtkPrintOperation* operation, GtkPrintContext* context, int page,
                           GtkLabelPrintJob* self);
    static void onDone(GtkPrintOperation* operation, GtkPrintOperationResult result,
                       GtkLabelPrintJob* self);
    void placeOnPages(int pages);
    // Keeps or starts decoding the pages from this one on, in the direction GTK goes, and lets
    // go of every other.
    void decodeAhead(int page);
    void pageDecoded(int page, PagePixels pixels);
    void draw(GtkPrintContext* context, int page, const PagePixels& pixels) const;
    void stopDecoding();
    void end(bool printed);

    platform::ImageView view_;
    double pageHeight_ = 0;
    // The indices of the images each page shows, and their pixels.
    std::vector<std::vector<std::size_t>> pageImages_;
    std::vector<long long> pagePixels_;
    std::map<int, PagePixels> decoded_;
    // The pages being decoded, each with what cancels it.
    std::map<int, GObjectPtr<GCancellable>> decoding_;
    // The page GTK asked for last, and the one whose drawing waits for its pixels.
    std::optional<int> lastPage_;
    std::optional<int> waiting_;
    GtkPrintContext* waitingContext_ = nullptr;
    std::string jobName_;
    GObjectPtr<GtkPrintOperation> operation_;
};

}  // namespace hearthmill::gtk
