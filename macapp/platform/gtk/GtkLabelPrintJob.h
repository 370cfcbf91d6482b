#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/PrintSystem.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GtkPrintJob.h"

namespace hearthmill::gtk {

// One print job of label images through GtkPrintOperation: the images stacked as the view
// describes them, cut into pages of the paper's height, each drawn stretched into its frame.
// The settings' job name names it in print queues and titles the PDF it makes.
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

  private:
    GtkLabelPrintJob(platform::ImageView view, Done done);
    static void onBeginPrint(GtkPrintOperation* operation, GtkPrintContext* context,
                             GtkLabelPrintJob* self);
    static void onDrawPage(GtkPrintOperation* operation, GtkPrintContext* context, int page,
                           GtkLabelPrintJob* self);
    static void onDone(GtkPrintOperation* operation, GtkPrintOperationResult result,
                       GtkLabelPrintJob* self);
    void end(bool printed);

    platform::ImageView view_;
    double pageHeight_ = 0;
    std::string jobName_;
    GObjectPtr<GtkPrintOperation> operation_;
};

}  // namespace hearthmill::gtk
