// The per-user folders the shell and its web view need, checked before the web view exists:
// the web process's sandbox cannot start without them, and would end the shell unexplained.
#include "app/AppDelegate.h"
#include "app/Texts.h"
#include "app/UserFolders.h"

namespace hearthmill {

namespace {

// The sandbox's D-Bus proxy puts its sockets below XDG_RUNTIME_DIR, and a socket's path
// holds at most 107 bytes.
constexpr std::size_t longestRuntimeFolder = 64;

}  // namespace

bool AppDelegate::userFoldersAreUsable() {
    auto folders = UserFolders::fromEnvironment(platform.system.environment());
    const std::pair<const char*, const std::string&> needed[] = {
        {"XDG_CONFIG_HOME", folders.config},
        {"XDG_DATA_HOME", folders.data},
        {"XDG_CACHE_HOME", folders.cache},
        {"XDG_STATE_HOME", folders.state},
    };
    std::string title =
        tr(appNameEN + " cannot use one of your folders.", appNameZH + "无法使用你的一个文件夹。");
    for (const auto& [name, folder] : needed) {
        if (!platform.files.isUsableFolder(folder)) {
            fail(title,
                 tr(folder + " (" + name + ") must be a folder you can write to. Move away " +
                        "what is there, or set " + name + " to another folder, then open " +
                        appNameEN + " again.",
                    folder + "（" + name + "）必须是一个你能写入的文件夹。请移走那里的东西，" +
                        "或把 " + name + " 设为另一个文件夹，然后重新打开" + appNameZH + "。"));
            return false;
        }
    }
    const std::string& runtime = folders.runtime;
    if (runtime.size() > longestRuntimeFolder) {
        fail(title,
             tr("The path of XDG_RUNTIME_DIR is too long for the web view's sandbox (at most " +
                    std::to_string(longestRuntimeFolder) + " characters):\n" + runtime +
                    "\n\nSet XDG_RUNTIME_DIR to a shorter folder, then open " + appNameEN +
                    " again.",
                "XDG_RUNTIME_DIR 的路径太长，网页视图的沙盒无法使用（最多 " +
                    std::to_string(longestRuntimeFolder) + " 个字符）：\n" + runtime +
                    "\n\n请把 XDG_RUNTIME_DIR 设为一个更短的文件夹，然后重新打开" + appNameZH +
                    "。"));
        return false;
    }
    return true;
}

}  // namespace hearthmill
