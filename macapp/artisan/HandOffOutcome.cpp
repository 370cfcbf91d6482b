// What the user learns of a profile handed to the logger: a notification once it started, a
// sheet with the saved file's place when it could not.
#include <glib.h>

#include "app/AppDelegate.h"
#include "app/DisplayedPath.h"
#include "app/Texts.h"

namespace hearthmill {

namespace {

// One at a time: the next hand-off's replaces it.
constexpr const char* profileOpenedIdentifier = "profile-opened";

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
    platform::AlertOptions alert{
        .style = platform::AlertStyle::warning,
        .messageText = tr("Artisan could not be started.", "无法启动 Artisan。"),
        .informativeText = tr("The profile was saved as " + displayedPath(path) + ".",
                              "曲线已保存为 " + displayedPath(path) + "。"),
        .selectableDetail = true,
        // Beside the box's own button: the path stays in view while the folder opens.
        .sideButton = openingButton(
            tr("Open Folder", "打开文件夹"), folder,
            tr("The folder could not be opened. It is this one:", "无法打开文件夹。它在这里："))};
    window->beginSheet(alert, [](platform::AlertResult) {});
}

}  // namespace hearthmill
