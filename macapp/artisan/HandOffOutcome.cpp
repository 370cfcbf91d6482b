// What the user learns of a profile handed to the logger: a notification once it started, a
// sheet with the saved file's place when it could not.
#include <glib.h>

#include "app/AppDelegate.h"
#include "app/Texts.h"

namespace hearthmill {

namespace {

// One at a time: the next hand-off's replaces it.
constexpr const char* profileOpenedIdentifier = "profile-opened";

std::string displayedPath(const std::string& path) {
    g_autofree gchar* name = g_filename_display_name(path.c_str());
    return name;
}

}  // namespace

void AppDelegate::profileHandOffAnswered(const std::string& path, bool started) {
    if (started) {
        g_autofree gchar* base = g_path_get_basename(path.c_str());
        std::string name = displayedPath(base);
        // The user's own click asked for it: no sound, and gone once the window is back.
        notificationsTakenBackOnReturn.insert(profileOpenedIdentifier);
        postNotification(profileOpenedIdentifier,
                         {.title = tr("Opened “" + name + "” in Artisan.",
                                      "已在 Artisan 中打开“" + name + "”。"),
                          .defaultSound = false});
        return;
    }
    if (!window) {
        return;
    }
    g_autofree gchar* folder = g_path_get_dirname(path.c_str());
    g_autofree gchar* folderAddress = g_filename_to_uri(folder, nullptr, nullptr);
    platform::AlertOptions alert{
        .style = platform::AlertStyle::warning,
        .messageText = tr("Artisan could not be started.", "无法启动 Artisan。"),
        .informativeText = tr("The profile was saved as " + displayedPath(path) + ".",
                              "曲线已保存为 " + displayedPath(path) + "。"),
        .selectableDetail = true};
    if (folderAddress) {
        // Beside the box's own button: the path stays in view while the folder opens.
        alert.sideButton = platform::AlertSideButton{
            tr("Open Folder", "打开文件夹"),
            [weakSelf = weak_from_this(), address = std::string(folderAddress),
             shown = displayedPath(folder)](const platform::AlertNote& note) {
                auto self = weakSelf.lock();
                if (!self) {
                    return;
                }
                self->platform.system.openURLAnswering(address, [note, shown](bool opened) {
                    if (!opened) {
                        note(tr("The folder could not be opened. It is this one:",
                                "无法打开文件夹。它在这里："),
                             shown);
                    }
                });
            }};
    }
    window->beginSheet(alert, [](platform::AlertResult) {});
}

}  // namespace hearthmill
