#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Menu.h"
#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

// A label shown literally: "_" would otherwise mark a mnemonic.
std::string literalLabel(const std::string& text);

// The label of a title with its mnemonic letter marked: the first occurrence of the letter in
// the title, else "(_X)" after the title's words (before its "…"), as GNOME's Chinese
// translations do. Every other "_" is shown as it is.
std::string mnemonicLabel(const std::string& title, char mnemonic);

// The accelerators of a key equivalent: Ctrl for the default modifier, Ctrl+Shift for an
// upper-case letter, a function key ("F11") alone, plus the usual alternatives for zooming.
std::vector<std::string> acceleratorsFor(const platform::MenuItemOptions& item);

// An item of the installed menu model; a new title replaces the item in its section.
class MenuModelItem : public platform::MenuItem {
  public:
    // The action's state is the check mark when the item is checkable.
    MenuModelItem(GMenu* section, int position, std::string actionName, char mnemonic,
                  GSimpleAction* action, bool checkable);
    MenuModelItem(const MenuModelItem&) = delete;
    MenuModelItem& operator=(const MenuModelItem&) = delete;

    void setChecked(bool checked) override;
    void setTitle(const std::string& title) override;
    void setEnabled(bool enabled) override;

  private:
    GObjectPtr<GMenu> section_;
    int position_;
    std::string actionName_;
    char mnemonic_;
    GObjectPtr<GSimpleAction> action_;
    bool checkable_;
};

}  // namespace hearthmill::gtk
