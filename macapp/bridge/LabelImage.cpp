// Labels' images read away from the main thread, for one print request.
#include "app/AppDelegate.h"
#include "bridge/LabelImageFiles.h"

namespace hearthmill {

// Calls done once with the images that decoded, or not at all once the delegate is gone.
void AppDelegate::labelImages(const std::vector<std::string_view>& texts,
                              std::function<void(platform::PrintSystem::DecodedImages)> done) {
    std::vector<std::string> files = labelImageFiles(texts);
    if (files.empty()) {
        // Runs done before labelImages returns, so a caller has to set preparingLabels before the
        // call, not after it.
        done({});
        return;
    }
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    platform.printSystem.decodePngImages(
        std::move(files),
        [weak, done = std::move(done)](platform::PrintSystem::DecodedImages decoded) {
            if (!weak.lock()) {
                return;
            }
            // With nulls dropped, an empty list means no image and front() is one.
            std::erase(decoded, nullptr);
            done(std::move(decoded));
        });
}

}  // namespace hearthmill
