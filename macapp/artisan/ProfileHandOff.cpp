// Profiles offered by a page: saved in the support folder and opened in the logger.
#include "app/AppDelegate.h"
#include "app/BundleInfo.h"
#include "app/Texts.h"
#include "artisan/ProfileFile.h"

namespace hearthmill {

platform::ResponsePolicy AppDelegate::decidePolicyForNavigationResponse(
    platform::WebView&, const std::optional<std::string>& mimeType) {
    downloading = mimeType == "application/x-artisan-profile";
    return downloading ? platform::ResponsePolicy::download : platform::ResponsePolicy::allow;
}

std::string AppDelegate::decideDestination(platform::WebView&, const std::string& suggestedName) {
    std::string folder = supportURL + "/targets";
    platform.files.createDirectories(folder);
    std::string destination = folder + "/" + profileFileName(suggestedName);
    // Only a file or a link goes: a folder of that name makes the download fail instead.
    platform.folderContents.removeFileOrLink(destination);
    return destination;
}

void AppDelegate::downloadDidFinish(platform::WebView&, const std::optional<std::string>& path) {
    if (path) {
        openInArtisan(*path);
    }
}

void AppDelegate::downloadDidFail(platform::WebView&, const platform::DownloadFailure& failure) {
    if (!window) {
        return;
    }
    std::string detail = failure.description;
    if (failure.incomplete) {
        detail =
            tr("The connection ended before the whole file arrived.", "文件还没收完，连接就断了。");
    } else if (failure.empty) {
        detail = tr("The server sent an empty file.", "服务器发来的是空文件。");
    }
    window->beginSheet(
        {.messageText = tr("The profile could not be fetched.", "没能取到曲线文件。"),
         .informativeText = detail},
        [](platform::AlertResult) {});
}

void AppDelegate::openInArtisan(const std::string& path) {
    std::string command = mainBundle().string("ArtisanCommand").value_or("artisan");
    platform.artisan.open(command.empty() ? "artisan" : command, templateLocation(path));
}

}  // namespace hearthmill
