#include "doubles/FakePrintSystem.h"

#include <cstdio>

namespace hearthmill::test {

std::shared_ptr<const platform::Image> FakePrintSystem::imageFromData(const std::string& bytes) {
    if (!bytes.starts_with("IMG")) {
        return nullptr;
    }
    return std::make_shared<FakeImage>(bytes);
}

std::unique_ptr<platform::WebView> FakePrintSystem::createOffscreenWebView(platform::WebView&,
                                                                           double width,
                                                                           double height) {
    auto view = std::make_unique<FakeWebView>(log_, platform::WebViewConfiguration{});
    offscreenViews.push_back({view.get(), width, height});
    char size[64];
    std::snprintf(size, sizeof size, "%.2fx%.2f", width, height);
    log_.record(std::string("print.offscreen ") + size);
    return view;
}

void FakePrintSystem::runImageJob(const platform::ImageView& view,
                                  const platform::PrintSettings& settings, platform::Window&,
                                  std::function<void(bool)> done) {
    std::string names;
    for (const auto& placed : view.images) {
        names += (names.empty() ? "" : ",") + static_cast<const FakeImage&>(*placed.image).bytes;
    }
    log_.record("print.images " + names);
    imageJobs.push_back({view, settings, std::move(done)});
}

void FakePrintSystem::runPageJob(platform::WebView& view, const platform::PrintSettings& settings,
                                 platform::Window&) {
    log_.record("print.page");
    pageJobs.push_back({&view, settings});
}

void FakePrintSystem::finishImageJob(bool printed) {
    auto done = std::move(imageJobs.at(finishedImageJobs_++).done);
    done(printed);
}

}  // namespace hearthmill::test
