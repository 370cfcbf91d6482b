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

// Describes an item the platform carries out itself: standardAction is set and perform is left at
// its default, the reverse of what command in mainMenu does.
MenuItemOptions standard(const std::string& title, char mnemonic, const std::string& key,
                         const std::string& action, StandardAction standardAction) {
    return MenuItemOptions{.title = title,
                           .keyEquivalent = key,
                           .mnemonic = mnemonic,
                           .actionName = action,
                           .standardAction = standardAction};
}

// The application menu opens with the first letter of the English name, as the others do with
// theirs.
char nameMnemonic() {
    // Only ASCII letters count, so digits, spaces and the bytes of other scripts are passed over:
    // "3D Mill" would give 'D'. A name without such a letter gives 0.
    for (char c : appNameEN) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            return c;
        }
    }
    return 0;
}

}  // namespace

std::string serverItemBaseTitle() {
    return tr("Connect to Server…", "连接服务器…");
}

// Describes the whole bar without installing it; buildMenu hands the result to the platform.
// Titles go through tr while this runs, so the language and the names must be settled before.
std::vector<MenuOptions> AppDelegate::mainMenu() {
    // The item's action keeps the member pointer by value but this delegate as a bare pointer, so
    // the delegate has to be alive whenever an item is chosen.
    auto command = [this](const std::string& title, char mnemonic, const std::string& key,
                          const std::string& action, void (AppDelegate::*perform)()) {
        return MenuItemOptions{.title = title,
                               .keyEquivalent = key,
                               .mnemonic = mnemonic,
                               .actionName = action,
                               .perform = [this, perform] { (this->*perform)(); }};
    };
    // A local description that hides the member of the same name; buildMenu fills the member with
    // the installed item. The action name is the key for that lookup, so it must stay the same in
    // both places.
    MenuItemOptions serverItem =
        command(serverItemBaseTitle(), 'C', ",", "connectToServer", &AppDelegate::connectToServer);
    serverItem.checkable = true;
    MenuItemOptions localItem = command(tr("Use This Computer", "使用本机"), 'U', "", "useThisMac",
                                        &AppDelegate::useThisMac);
    localItem.checkable = true;
    MenuItemOptions sendItem = command(tr("Send Recordings Now", "立即发送记录"), 'S', "",
                                       "sendRecordingsNow", &AppDelegate::sendRecordingsNow);

    std::vector<MenuOptions> menus;
    // Appends one menu, so the order of the calls below is the order in the returned list.
    auto menu = [&menus](const std::string& title, char mnemonic,
                         std::vector<MenuItemOptions> items) {
        menus.push_back(
            MenuOptions{.title = title, .mnemonic = mnemonic, .items = std::move(items)});
    };
    // The braces copy the three items prepared above, so checkable has to be set on them before
    // this call; a later change would not reach the menu.
    menu(appName, nameMnemonic(),
         {
             standard(tr("About " + appNameEN, "关于" + appNameZH), 'A', "", "about",
                      StandardAction::about),
             separator(),
             serverItem,
             localItem,
             sendItem,
             separator(),
             standard(tr("Hide " + appNameEN, "隐藏" + appNameZH), 'H', "h", "hide",
                      StandardAction::hide),
             standard(tr("Quit " + appNameEN, "退出" + appNameZH), 'Q', "q", "quit",
                      StandardAction::quit),
         });
    // Mnemonics differ within a menu: Cut takes 't' because Copy has 'C'. The keys of Undo and
    // Redo differ only in case, "z" and "Z", so case must be kept.
    menu(tr("Edit", "编辑"), 'E',
         {
             standard(tr("Undo", "撤销"), 'U', "z", "undo", StandardAction::undo),
             standard(tr("Redo", "重做"), 'R', "Z", "redo", StandardAction::redo),
             separator(),
             standard(tr("Cut", "剪切"), 't', "x", "cut", StandardAction::cut),
             standard(tr("Copy", "拷贝"), 'C', "c", "copy", StandardAction::copy),
             standard(tr("Paste", "粘贴"), 'P', "v", "paste", StandardAction::paste),
             standard(tr("Select All", "全选"), 'A', "a", "selectAll", StandardAction::selectAll),
         });
    // The commands here call this delegate's own methods, while Print and Full Screen go to the
    // platform. A key added here must also differ from those of the other menus, as they all
    // belong to one bar.
    menu(tr("View", "显示"), 'V',
         {
             command(tr("Reload", "重新载入"), 'R', "r", "reload", &AppDelegate::reload),
             command(tr("Back", "后退"), 'B', "[", "goBack", &AppDelegate::goBack),
             command(tr("Forward", "前进"), 'F', "]", "goForward", &AppDelegate::goForward),
             separator(),
             command(tr("Actual Size", "实际大小"), 'A', "0", "zoomReset", &AppDelegate::zoomReset),
             command(tr("Zoom In", "放大"), 'I', "+", "zoomIn", &AppDelegate::zoomIn),
             command(tr("Zoom Out", "缩小"), 'O', "-", "zoomOut", &AppDelegate::zoomOut),
             separator(),
             standard(tr("Print…", "打印…"), 'P', "p", "print", StandardAction::print),
             standard(tr("Full Screen", "全屏"), 'S', "F11", "fullScreen",
                      StandardAction::fullScreen),
         });
    menu(tr("Window", "窗口"), 'W',
         {
             standard(tr("Minimize", "最小化"), 'M', "m", "minimize", StandardAction::minimize),
             standard(tr("Close", "关闭"), 'C', "w", "close", StandardAction::close),
         });
    return menus;
}

void AppDelegate::buildMenu() {
    platform::InstalledMenuBar installed;
    // Fills installed, so the lookups by action name have to come after it.
    platform.application.setMainMenu(mainMenu(), installed);
    serverItem = installed.item("connectToServer");
    localItem = installed.item("useThisMac");
    // Only a remote server takes recordings: watching one enables it.
    sendRecordingsItem = installed.item("sendRecordingsNow");
    // The pointer is tested first, so a bar that gives no such item is simply left as it is.
    if (sendRecordingsItem) {
        sendRecordingsItem->setEnabled(false);
    }
}

}  // namespace hearthmill
