#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "doubles/EventLog.h"
#include "doubles/FakeMainQueue.h"
#include "doubles/FakeWebView.h"
#include "platform/PrintSystem.h"

namespace hearthmill::test {

// A PNG file of that declared size whose data is the tag (the double reads the tag back).
std::string pngFile(const std::string& tag, std::uint32_t width = 10, std::uint32_t height = 10);

// An image known by the tag of the file it was made from.
class FakeImage final : public platform::Image {
  public:
    FakeImage(std::string bytes, int width, int height)
        : bytes(std::move(bytes)), width_(width), height_(height) {}
    int pixelWidth() const override { return width_; }
    int pixelHeight() const override { return height_; }
    std::string bytes;

  private:
    int width_;
    int height_;
};

// Decodes as an image any PNG file made by pngFile whose tag does not begin with "corrupt",
// its completion queued on the main queue; keeps the jobs for the test to end. Logs
// "print.decode <number of files>", "print.offscreen <w>x<h>" (rounded to two decimals),
// "print.images <tags,...>" and "print.page".
class FakePrintSystem final : public platform::PrintSystem {
  public:
    struct ImageJob {
        platform::ImageView view;
        platform::PrintSettings settings;
        std::function<void(bool)> done;
    };
    struct PageJob {
        platform::WebView* view;
        platform::PrintSettings settings;
    };
    struct Offscreen {
        FakeWebView* view;
        double width;
        double height;
        // Expires once whoever asked for the view lets it go.
        std::weak_ptr<platform::WebView> lifetime;
    };

    FakePrintSystem(EventLog& log, FakeMainQueue& queue) : log_(log), queue_(queue) {}

    void decodePngImages(std::vector<std::string> files,
                         std::function<void(DecodedImages)> done) override;
    std::unique_ptr<platform::WebView> createOffscreenWebView(platform::WebView& sharingWith,
                                                              double width, double height) override;
    bool isPrintDialogOpen() const override { return dialogOpen; }
    void presentPrintDialog() override { log_.record("print.present"); }
    void runImageJob(const platform::ImageView& view, const platform::PrintSettings& settings,
                     platform::Window& window, std::function<void(bool)> done) override;
    void runPageJob(platform::WebView& view, const platform::PrintSettings& settings,
                    platform::Window& window) override;

    // Ends the oldest image job that is still open.
    void finishImageJob(bool printed);
    std::size_t openImageJobs() const { return imageJobs.size() - finishedImageJobs_; }
    // The newest off-screen view while it is kept, else null.
    FakeWebView* liveOffscreenView() const {
        return offscreenViews.empty() || offscreenViews.back().lifetime.expired()
                   ? nullptr
                   : offscreenViews.back().view;
    }

    bool dialogOpen = false;
    std::vector<ImageJob> imageJobs;
    std::vector<PageJob> pageJobs;
    std::vector<Offscreen> offscreenViews;

  private:
    EventLog& log_;
    FakeMainQueue& queue_;
    std::size_t finishedImageJobs_ = 0;
};

}  // namespace hearthmill::test
