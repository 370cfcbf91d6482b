// The menu bar: four menus whose items are the shell's commands or the platform's own.
#include "app/MainMenu.h"
#include "app/AppDelegate.h"
#include "app/Texts.h"

namespace hearthmill {

using platform::MenuItemOptions;
using platform::MenuOptions;
using platform::StandardAction;

namespace {

MenuItemOptions separator() {
    return MenuItemOptions{.separator = true};
}

MenuItemOptions standard(const std::string& title, const std::string& key,
                         const std::string& action, StandardAction standardAction) {
    return MenuItemOptions{.title = title,
                           .keyEquivalent = key,
                           .actionName = action,
                           .standardAction = standardAction};
}

}  // namespace

std::string serverItemBaseTitle() {
    return tr("Connect to Server…", "连接服务器…");
}

std::vector<MenuOptions> AppDelegate::mainMenu() {
    auto command = [this](const std::string& title, const std::string& key,
                          const std::string& action, void (AppDelegate::*perform)()) {
        return MenuItemOptions{
            .title = title, .keyEquivalent = key, .actionName = action, .perform = [this, perform] {
                (this->*perform)();
            }};
    };
    MenuItemOptions serverItem =
        command(serverItemBaseTitle(), ",", "connectToServer", &AppDelegate::connectToServer);
    serverItem.checkable = true;
    MenuItemOptions localItem =
        command(tr("Use This Computer", "使用本机"), "", "useThisMac", &AppDelegate::useThisMac);
    localItem.checkable = true;

    std::vector<MenuOptions> menus;
    auto menu = [&menus](const std::string& title, std::vector<MenuItemOptions> items) {
        menus.push_back(MenuOptions{.title = title, .items = std::move(items)});
    };
    menu(appName, {
                      standard(tr("About " + appNameEN, "关于" + appNameZH), "", "about",
                               StandardAction::about),
                      separator(),
                      serverItem,
                      localItem,
                      separator(),
                      standard(tr("Hide " + appNameEN, "隐藏" + appNameZH), "h", "hide",
                               StandardAction::hide),
                      standard(tr("Quit " + appNameEN, "退出" + appNameZH), "q", "quit",
                               StandardAction::quit),
                  });
    menu(tr("Edit", "编辑"),
         {
             standard(tr("Undo", "撤销"), "z", "undo", StandardAction::undo),
             standard(tr("Redo", "重做"), "Z", "redo", StandardAction::redo),
             separator(),
             standard(tr("Cut", "剪切"), "x", "cut", StandardAction::cut),
             standard(tr("Copy", "拷贝"), "c", "copy", StandardAction::copy),
             standard(tr("Paste", "粘贴"), "v", "paste", StandardAction::paste),
             standard(tr("Select All", "全选"), "a", "selectAll", StandardAction::selectAll),
         });
    menu(tr("View", "显示"),
         {
             command(tr("Reload", "重新载入"), "r", "reload", &AppDelegate::reload),
             command(tr("Back", "后退"), "[", "goBack", &AppDelegate::goBack),
             command(tr("Forward", "前进"), "]", "goForward", &AppDelegate::goForward),
             separator(),
             command(tr("Actual Size", "实际大小"), "0", "zoomReset", &AppDelegate::zoomReset),
             command(tr("Zoom In", "放大"), "+", "zoomIn", &AppDelegate::zoomIn),
             command(tr("Zoom Out", "缩小"), "-", "zoomOut", &AppDelegate::zoomOut),
         });
    menu(tr("Window", "窗口"),
         {
             standard(tr("Minimize", "最小化"), "m", "minimize", StandardAction::minimize),
             standard(tr("Close", "关闭"), "w", "close", StandardAction::close),
         });
    return menus;
}

void AppDelegate::buildMenu() {
    platform::InstalledMenuBar installed;
    platform.application.setMainMenu(mainMenu(), installed);
    serverItem = installed.item("connectToServer");
    localItem = installed.item("useThisMac");
}

}  // namespace hearthmill
