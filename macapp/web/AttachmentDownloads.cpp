// Files the server offers to save (attachments, types the view cannot show): saved where the
// user says, never shown in place of the page.
#include <glib.h>

#include "app/AppDelegate.h"
#include "app/Texts.h"
#include "artisan/ProfileFile.h"
#include "web/ResponseToSave.h"

namespace hearthmill {

namespace {

std::string folderOf(const std::string& path) {
    g_autofree char* folder = g_path_get_dirname(path.c_str());
    return folder;
}

std::string nameOf(const std::string& path) {
    g_autofree char* name = g_path_get_basename(path.c_str());
    return name;
}

}  // namespace

platform::ResponsePolicy AppDelegate::attachmentPolicy(
    platform::WebView& view, const platform::NavigationResponse& response) {
    // Only the window's own view saves: the page loaded off screen for printing downloads
    // nothing.
    if (&view != webView.get() || !isResponseToSave(response)) {
        return platform::ResponsePolicy::allow;
    }
    attachmentSaves[response.id] = {};
    return platform::ResponsePolicy::download;
}

void AppDelegate::askWhereToSave(std::uint64_t response, const std::string& suggestedName,
                                 std::function<void(const std::optional<std::string>&)> answer) {
    std::string name = profileFileName(suggestedName);
    attachmentSaves[response].name = name;
    if (!window || quitting) {
        attachmentSaves.erase(response);
        answer(std::nullopt);
        return;
    }
    // Asked before a byte is written: a cancelled save leaves no file, and the chosen name
    // holds no part of the file until it is whole (the engine writes beside it until then).
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    window->beginSavePanel({.suggestedName = name}, [weak, response, answer = std::move(answer)](
                                                        const std::optional<std::string>& path) {
        auto self = weak.lock();
        auto found = self ? self->attachmentSaves.find(response)
                          : std::map<std::uint64_t, AttachmentSave>::iterator();
        // The download may have ended while the dialog was up.
        if (!self || found == self->attachmentSaves.end()) {
            answer(std::nullopt);
            return;
        }
        if (path) {
            found->second.path = *path;
        } else {
            self->attachmentSaves.erase(found);
        }
        answer(path);
    });
}

void AppDelegate::attachmentSaved(std::uint64_t response, const std::optional<std::string>& path) {
    if (!path) {
        attachmentNotSaved(response, {});
        return;
    }
    attachmentSaves.erase(response);
    std::string folder = folderOf(*path);
    std::string name = nameOf(*path);
    platform::NotificationContent content{
        .title = tr("Saved “" + name + "”.", "已保存“" + name + "”。"),
        .body = folder,
        .defaultSound = false};
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    postNotification("attachment-saved-" + std::to_string(++attachmentsSaved), std::move(content),
                     [weak, folder] {
                         auto self = weak.lock();
                         g_autofree char* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
                         if (self && uri) {
                             self->platform.system.openURL(uri);
                         }
                     });
}

void AppDelegate::attachmentNotSaved(std::uint64_t response,
                                     const platform::DownloadFailure& failure) {
    AttachmentSave save;
    if (auto found = attachmentSaves.find(response); found != attachmentSaves.end()) {
        save = found->second;
        // An empty file is a file all the same.
        if (failure.empty && !save.path.empty() && platform.files.exists(save.path)) {
            attachmentSaved(response, save.path);
            return;
        }
        attachmentSaves.erase(found);
    }
    // A transfer cut short has already taken the chosen name: nothing of it may stay there.
    if (failure.incomplete && !save.path.empty()) {
        platform.folderContents.removeFileOrLink(save.path);
    }
    if (!window) {
        return;
    }
    std::string name = save.path.empty() ? save.name : nameOf(save.path);
    std::string reason = failure.description;
    if (failure.incomplete) {
        reason =
            tr("The connection ended before the whole file arrived.", "文件还没收完，连接就断了。");
    } else if (reason.empty()) {
        reason = tr("The file did not arrive.", "文件没有收到。");
    }
    std::string where = save.path.empty()
                            ? std::string()
                            : tr("It was to be saved in " + folderOf(save.path) + ". ",
                                 "本来要保存到 " + folderOf(save.path) + "。");
    window->beginSheet(
        {.style = platform::AlertStyle::warning,
         .messageText = tr("“" + name + "” could not be saved.", "没能保存“" + name + "”。"),
         .informativeText = where + reason},
        [](platform::AlertResult) {});
}

}  // namespace hearthmill
