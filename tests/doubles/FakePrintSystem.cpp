/*
 * Stands in for a platform's printing without a printer or a real PNG decoder. A test builds files
 * with pngFile, and decodePngImages reads the size and tag back from the same fixed byte offsets,
 * so the two must change together. Decoding answers through the main queue, while print jobs are
 * stored with their settings. An image job's completion waits there until finishImageJob calls it.
 */
#include "doubles/FakePrintSystem.h"

#include <cstdio>

namespace hearthmill::test {

namespace {

// Signature 8, IHDR length and type 8, width 4, height 4, five fields and a 4-byte check value: 33
// bytes, so the tag starts at offset 33.
constexpr std::size_t headerSize = 33;

std::string bigEndian(std::uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::uint32_t readBigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        // The cast stops sign extension: where char is signed, byte 0xC8 (a width of 200) would
        // otherwise set the upper bits too.
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

}  // namespace

std::string pngFile(const std::string& tag, std::uint32_t width, std::uint32_t height) {
    // The signature, then IHDR (length, type, width, height, five fields and a check value).
    return std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8) +
           bigEndian(width) + bigEndian(height) + std::string("\x08\x06\0\0\0", 5) +
           std::string(4, '\0') + tag;
}

void FakePrintSystem::decodePngImages(std::vector<std::string> files,
                                      std::function<void(DecodedImages)> done) {
    log_.record("print.decode " + std::to_string(files.size()));
    DecodedImages images;
    for (const auto& file : files) {
        std::string tag = file.size() >= headerSize ? file.substr(headerSize) : "";
        if (file.size() < headerSize || !file.starts_with("\x89PNG") ||
            tag.starts_with("corrupt")) {
            // A null keeps its place, so results line up with the input files by index.
            images.push_back(nullptr);
            continue;
        }
        images.push_back(std::make_shared<FakeImage>(tag, int(readBigEndian(file, 16)),
                                                     int(readBigEndian(file, 20))));
    }
    queue_.async([images = std::move(images), done = std::move(done)] { done(images); });
}

std::unique_ptr<platform::WebView> FakePrintSystem::createOffscreenWebView(platform::WebView&,
                                                                           double width,
                                                                           double height) {
    auto view = std::make_unique<FakeWebView>(log_, platform::WebViewConfiguration{});
    // The raw pointer does not own the view, so check lifetime before using it.
    offscreenViews.push_back({view.get(), width, height, view->weakReference()});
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
        // The cast is unchecked: placed images must be non-null and come from this double's
        // decoding.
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
    // Ended jobs stay in the vector and the counter marks the oldest open one. The completion is
    // moved out first because it may start another job, which can reallocate imageJobs.
    auto done = std::move(imageJobs.at(finishedImageJobs_++).done);
    done(printed);
}

}  // namespace hearthmill::test
