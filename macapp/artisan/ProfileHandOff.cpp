// Profiles offered by a page: saved in the support folder and opened in the logger.
#include "app/AppDelegate.h"
#include "app/BundleInfo.h"
#include "app/Texts.h"
#include "artisan/ProfileFile.h"

namespace hearthmill {

namespace {
// Far beyond any roast profile: a larger or endless response would only fill the disk.
constexpr std::uint64_t profileSizeLimit = std::uint64_t{64} * 1024 * 1024;
}  // namespace

platform::ResponsePolicy AppDelegate::decidePolicyForNavigationResponse(
    platform::WebView& view, const platform::NavigationResponse& response) {
    bool profile = response.mimeType == "application/x-artisan-profile";
    // Only the main frame's load reports its end as a failure the flag has to cover.
    if (response.mainFrame) {
        downloading = profile;
        downloadingResponse = response.id;
    }
    return profile ? platform::ResponsePolicy::download : attachmentPolicy(view, response);
}

void AppDelegate::decideDestination(
    platform::WebView&, std::uint64_t response, const std::string& suggestedName,
    std::function<void(const std::optional<std::string>& path)> answer) {
    if (attachmentSaves.contains(response)) {
        askWhereToSave(response, suggestedName, std::move(answer));
        return;
    }
    std::string folder = supportFolder + "/targets";
    platform.files.createDirectories(folder);
    std::string destination = folder + "/" + profileFileName(suggestedName);
    // Only a file or a link goes: a folder of that name makes the download fail instead.
    platform.folderContents.removeFileOrLink(destination);
    answer(destination);
}

bool AppDelegate::downloadMayContinue(platform::WebView&, std::uint64_t response,
                                      std::uint64_t received,
                                      std::optional<std::uint64_t> declared) {
    // A file the user saves is as large as the user wants.
    if (attachmentSaves.contains(response)) {
        return true;
    }
    return received <= profileSizeLimit && declared.value_or(0) <= profileSizeLimit;
}

void AppDelegate::downloadDidFinish(platform::WebView&, std::uint64_t response,
                                    const std::optional<std::string>& path) {
    downloadDidEnd(response);
    if (attachmentSaves.contains(response)) {
        attachmentSaved(response, path);
        return;
    }
    if (path) {
        openInArtisan(*path);
    }
}

void AppDelegate::downloadDidFail(platform::WebView&, std::uint64_t response,
                                  const platform::DownloadFailure& failure) {
    downloadDidEnd(response);
    if (attachmentSaves.contains(response)) {
        attachmentNotSaved(response, failure);
        return;
    }
    if (!window) {
        return;
    }
    std::string detail = failure.description;
    if (failure.tooLarge) {
        detail = tr("The file is too large to be a profile.", "这个文件太大，不像是烘焙曲线。");
    } else if (failure.incomplete) {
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

void AppDelegate::downloadDidEnd(std::uint64_t response) {
    // A download of an older navigation leaves the flag of the newer one alone.
    if (response == downloadingResponse) {
        downloading = false;
    }
}

void AppDelegate::openInArtisan(const std::string& path) {
    auto location = templateLocation(path);
    if (!location) {
        return;
    }
    std::string command = mainBundle().string("ArtisanCommand").value_or("artisan");
    platform.artisan.open(command.empty() ? "artisan" : command, *location,
                          [weakSelf = weak_from_this(), path](bool started) {
                              if (auto self = weakSelf.lock()) {
                                  self->profileHandOffAnswered(path, started);
                              }
                          });
}

}  // namespace hearthmill
