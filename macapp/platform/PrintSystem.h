#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace hearthmill::platform {

class WebView;
class Window;

// A size in points (1/72 inch), width first.
struct PaperSize {
    double width = 0;
    double height = 0;
    bool operator==(const PaperSize&) const = default;
};

enum class Orientation { portrait, landscape };
// Fit shrinks the content to the page in that direction; automatic cuts it into pages.
enum class Pagination { automatic, fit };

// The user's print settings with these changes; an absent value is left as the user set it.
struct PrintSettings {
    std::optional<Orientation> orientation;
    std::optional<PaperSize> paperSize;
    // All four margins, in points.
    std::optional<double> margins;
    Pagination horizontalPagination = Pagination::fit;
    Pagination verticalPagination = Pagination::automatic;
    std::optional<bool> horizontallyCentered;
    std::optional<bool> verticallyCentered;
    // What print queues and the files they write call the job; a page job takes the page's
    // own title instead when it has one. Empty: the print system's own name.
    std::string jobName;
    // The paper's name in the page setup; empty: the paper's size.
    std::string paperName;
    bool operator==(const PrintSettings&) const = default;
};

// An image the print system has read and can draw. It keeps what it was read from, not its
// pixels: those are decoded again when it is drawn, so that a sheet of many labels holds the
// pixels of a few pages at a time.
class Image {
  public:
    virtual ~Image() = default;
    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
};

// An image drawn stretched into a frame, each axis on its own.
struct PlacedImage {
    std::shared_ptr<const Image> image;
    Rect frame;
};

// Images laid out with the origin at the top left and y growing downwards; printing cuts the
// whole into pages of the paper's height.
struct ImageView {
    double width = 0;
    double height = 0;
    std::vector<PlacedImage> images;
};

// Decoding images, laying pages out off screen, and the print jobs with their dialog.
class PrintSystem {
  public:
    virtual ~PrintSystem() = default;
    // One image per file, in order: none where the bytes are not a PNG image this system
    // reads, or one too large to hold. Each file is decoded once to tell, away from the main
    // thread, and its pixels let go of at once; done gets the images on the main queue, never
    // before this returns.
    using DecodedImages = std::vector<std::shared_ptr<const Image>>;
    virtual void decodePngImages(std::vector<std::string> files,
                                 std::function<void(DecodedImages images)> done) = 0;
    // A web view never shown, laid out at the size in CSS pixels, sharing the cookies of
    // the given view.
    virtual std::unique_ptr<WebView> createOffscreenWebView(WebView& sharingWith, double width,
                                                            double height) = 0;
    // Whether a print dialog of this system is open now.
    virtual bool isPrintDialogOpen() const = 0;
    // Brings the open print dialog to the front.
    virtual void presentPrintDialog() = 0;
    // Shows the print dialog on the window and prints the view if the user confirms; done gets
    // true when the job ran and false when it was cancelled or failed, once. The images of a
    // page are decoded, away from the main thread, shortly before it is drawn.
    virtual void runImageJob(const ImageView& view, const PrintSettings& settings, Window& window,
                             std::function<void(bool printed)> done) = 0;
    // The same for a web page; the job keeps the view alive until it ends.
    virtual void runPageJob(WebView& view, const PrintSettings& settings, Window& window) = 0;
};

}  // namespace hearthmill::platform
