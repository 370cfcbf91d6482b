#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hearthmill::platform {

// Items without a target of the shell's own: the platform carries them out on the focused
// widget, the window or the application.
enum class StandardAction {
    none,
    about,
    hide,
    quit,
    undo,
    redo,
    cut,
    copy,
    paste,
    selectAll,
    // The page's own print function, which the page script hands to the shell.
    print,
    fullScreen,
    minimize,
    close,
};

struct MenuItemOptions {
    bool separator = false;
    std::string title;
    // One character, with the platform's command modifier; an upper-case letter adds Shift. A
    // function key by its name ("F11") stands alone. Empty means no key equivalent.
    std::string keyEquivalent;
    // A letter of the title (in English) that opens the item from the keyboard where menus have
    // such keys; where the title lacks it, the platform shows it after the title. 0 for none.
    char mnemonic = 0;
    // The command's name, also the name under which it is reachable from outside.
    std::string actionName;
    StandardAction standardAction = StandardAction::none;
    // Set for items whose target is the shell itself.
    std::function<void()> perform;
    // A check-mark item starts unchecked.
    bool checkable = false;
};

struct MenuOptions {
    std::string title;
    char mnemonic = 0;
    std::vector<MenuItemOptions> items;
};

// A menu item that changes after the menu bar is installed.
class MenuItem {
  public:
    virtual ~MenuItem() = default;
    virtual void setChecked(bool checked) = 0;
    virtual void setTitle(const std::string& title) = 0;
    // A disabled item is shown greyed and its command is not carried out, from outside either.
    virtual void setEnabled(bool enabled) = 0;
};

struct InstalledMenuBar {
    // One handle per item that has an action name, by that name.
    std::vector<std::pair<std::string, std::shared_ptr<MenuItem>>> items;

    std::shared_ptr<MenuItem> item(const std::string& actionName) const {
        for (const auto& [name, handle] : items) {
            if (name == actionName) {
                return handle;
            }
        }
        return nullptr;
    }
};

}  // namespace hearthmill::platform
