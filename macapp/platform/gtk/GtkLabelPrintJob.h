#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/PrintSystem.h"
#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

// One print job of label images through GtkPrintOperation: the images stacked as the view
// describes them, cut into pages of the paper's height, each drawn stretched into its frame.
// It keeps itself alive until GTK reports it done.
class GtkLabelPrintJob {
  public:
    struct Outcome {
        bool printed = false;
        // The print settings the user confirmed, to be the next job's starting point.
        GObjectPtr<GtkPrintSettings> settings;
    };

    // The page setup a label job prints on: the paper of the settings in the orientation they
    // ask, no margins. Absent values come from the user's page setup.
    static GtkPageSetup* newPageSetup(const platform::PrintSettings& settings,
                                      GtkPageSetup* userPageSetup);

    // With a parent the print dialog is shown on it (window-modal, not blocking); without,
    // the job is written as PDF to exportPath with no dialog.
    static void start(const platform::ImageView& view, const platform::PrintSettings& settings,
                      GtkPrintSettings* userSettings, GtkPageSetup* userPageSetup,
                      GtkWindow* parent, const std::string& exportPath,
                      std::function<void(Outcome)> done);

  private:
    GtkLabelPrintJob(platform::ImageView view, std::function<void(Outcome)> done);
    static void onDrawPage(GtkPrintOperation* operation, GtkPrintContext* context, int page,
                           GtkLabelPrintJob* self);
    static void onDone(GtkPrintOperation* operation, GtkPrintOperationResult result,
                       GtkLabelPrintJob* self);
    void finish(GtkPrintOperation* operation, bool printed);

    platform::ImageView view_;
    double pageHeight_ = 0;
    std::function<void(Outcome)> done_;
    bool finished_ = false;
    GObjectPtr<GtkPrintOperation> operation_;
};

}  // namespace hearthmill::gtk
