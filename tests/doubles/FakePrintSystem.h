#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "doubles/EventLog.h"
#include "doubles/FakeWebView.h"
#include "platform/PrintSystem.h"

namespace hearthmill::test {

// An image known by the bytes it was made from.
class FakeImage final : public platform::Image {
  public:
    explicit FakeImage(std::string bytes) : bytes(std::move(bytes)) {}
    int pixelWidth() const override { return 10; }
    int pixelHeight() const override { return 10; }
    std::string bytes;
};

// Reads as an image any bytes that begin with "IMG" and keeps the jobs for the test to end.
// Logs "print.offscreen <w>x<h>" (rounded to two decimals), "print.images <bytes,...>" and
// "print.page".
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
    };

    explicit FakePrintSystem(EventLog& log) : log_(log) {}

    std::shared_ptr<const platform::Image> imageFromData(const std::string& bytes) override;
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

    bool dialogOpen = false;
    std::vector<ImageJob> imageJobs;
    std::vector<PageJob> pageJobs;
    std::vector<Offscreen> offscreenViews;

  private:
    EventLog& log_;
    std::size_t finishedImageJobs_ = 0;
};

}  // namespace hearthmill::test
