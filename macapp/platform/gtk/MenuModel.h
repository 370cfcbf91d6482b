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

// The accelerators of a key equivalent: Ctrl for the default modifier, Ctrl+Shift for an
// upper-case letter, plus the usual alternatives for zooming.
std::vector<std::string> acceleratorsFor(const platform::MenuItemOptions& item);

// An item of the installed menu model; a new title replaces the item in its section.
class MenuModelItem : public platform::MenuItem {
  public:
    MenuModelItem(GMenu* section, int position, std::string action, GSimpleAction* stateAction);
    MenuModelItem(const MenuModelItem&) = delete;
    MenuModelItem& operator=(const MenuModelItem&) = delete;

    void setChecked(bool checked) override;
    void setTitle(const std::string& title) override;

  private:
    GObjectPtr<GMenu> section_;
    int position_;
    std::string action_;
    GObjectPtr<GSimpleAction> stateAction_;
};

}  // namespace hearthmill::gtk
