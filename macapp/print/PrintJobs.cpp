// Starting print jobs of label images and of web pages, and telling the page that asked.
#include "app/AppDelegate.h"
#include "app/Texts.h"
#include "print/PrintNames.h"

namespace hearthmill {

void AppDelegate::runLabelPrint(const platform::ImageView& view,
                                const platform::PrintSettings& settings) {
    // One print dialog at a time, as for pages.
    if (!window || platform.printSystem.isPrintDialogOpen()) {
        return;
    }
    platform::PrintSettings named = settings;
    named.jobName = labelJobName(view.images.size());
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    platform.printSystem.runImageJob(view, named, *window, [weak](bool printed) {
        if (auto self = weak.lock()) {
            self->labelPrintDidRun(printed);
        }
    });
}

void AppDelegate::runPrint(platform::WebView& view, const std::optional<platform::PaperSize>& paper,
                           bool onePage) {
    // One print dialog at a time: a page loaded meanwhile is not printed over it.
    if (!window || platform.printSystem.isPrintDialogOpen()) {
        return;
    }
    platform::PrintSettings settings;
    settings.horizontalPagination = platform::Pagination::fit;
    settings.verticalPagination = platform::Pagination::automatic;
    // The page's own title names the job; a page without one is the application's.
    settings.jobName = appName;
    if (paper) {
        settings.paperSize = *paper;
        settings.paperName = labelPaperName(*paper);
        settings.margins = 0;
        if (onePage) {
            settings.verticalPagination = platform::Pagination::fit;
        }
        settings.horizontallyCentered = false;
        settings.verticallyCentered = false;
    }
    platform.printSystem.runPageJob(view, settings, *window);
}

void AppDelegate::labelPrintDidRun(bool success) {
    if (!printedFrom) {
        return;
    }
    PrintRequester requester = std::move(*printedFrom);
    printedFrom.reset();
    // A view that went meanwhile is told nothing; a frame that went, the view skips.
    auto view = requester.webView.lock();
    if (!view) {
        return;
    }
    std::string script = std::string("window.labelPrinted && window.labelPrinted(") +
                         (success ? "true" : "false") + ")";
    view->evaluateJavaScript(script, requester.frameId);
}

}  // namespace hearthmill
