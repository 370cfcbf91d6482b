/*
 * Turns the platform's menu options into GTK labels and accelerator strings, and lets a menu item
 * be changed once it is in its GMenu. Titles pass through literalLabel and then mnemonicLabel,
 * both at first use and on renaming. Check marks and enabling go through the GSimpleAction, while
 * a new title replaces the entry in the menu section.
 */
#include "platform/gtk/MenuModel.h"

namespace hearthmill::gtk {

// GTK reads a single underscore as the mnemonic mark and a double one as a plain underscore, so
// "a_b" becomes "a__b".
std::string literalLabel(const std::string& text) {
    std::string label;
    for (char c : text) {
        label += c;
        if (c == '_') {
            label += '_';
        }
    }
    return label;
}

std::string mnemonicLabel(const std::string& title, char mnemonic) {
    std::string label = literalLabel(title);
    if (mnemonic == 0 || mnemonic == '_') {
        return label;
    }
    // The search is case-sensitive: 'o' turns "Zoom" into "Z_oom", while 'x', absent from "Save
    // As…", gives "Save As(_X)…".
    if (auto at = label.find(mnemonic); at != std::string::npos) {
        return label.insert(at, "_");
    }
    std::string suffix = std::string("(_") + g_ascii_toupper(mnemonic) + ")";
    if (auto ellipsis = label.find("…"); ellipsis != std::string::npos) {
        return label.insert(ellipsis, suffix);
    }
    return label + suffix;
}

std::vector<std::string> acceleratorsFor(const platform::MenuItemOptions& item) {
    if (item.keyEquivalent.empty()) {
        return {};
    }
    const std::string& key = item.keyEquivalent;
    // Function keys stand alone, without Primary; a single "F" is a letter and goes on below.
    if (key.size() > 1 && key[0] == 'F' && g_ascii_isdigit(key[1])) {
        return {key};
    }
    gunichar character = g_utf8_get_char(key.c_str());
    std::string modifiers = "<Primary>";
    // An upper-case letter stands for Shift: "S" becomes "<Primary><Shift>s", and "s" becomes
    // "<Primary>s".
    if (g_unichar_isupper(character)) {
        modifiers += "<Shift>";
        character = g_unichar_tolower(character);
    }
    const char* name = gdk_keyval_name(gdk_unicode_to_keyval(character));
    std::vector<std::string> accelerators{modifiers + (name ? name : "")};
    if (item.actionName == "zoomIn") {
        accelerators.push_back("<Primary>equal");
        accelerators.push_back("<Primary>KP_Add");
    } else if (item.actionName == "zoomOut") {
        accelerators.push_back("<Primary>KP_Subtract");
    }
    return accelerators;
}

MenuModelItem::MenuModelItem(GMenu* section, int position, std::string actionName, char mnemonic,
                             GSimpleAction* action, bool checkable)
    : section_(G_MENU(g_object_ref(section))),
      position_(position),
      actionName_(std::move(actionName)),
      mnemonic_(mnemonic),
      action_(G_SIMPLE_ACTION(g_object_ref(action))),
      checkable_(checkable) {}

void MenuModelItem::setChecked(bool checked) {
    // An action created without a state cannot be given one later, so items that are not checkable
    // are skipped.
    if (checkable_) {
        g_simple_action_set_state(action_.get(), g_variant_new_boolean(checked));
    }
}

void MenuModelItem::setTitle(const std::string& title) {
    g_autoptr(GMenuItem) item =
        g_menu_item_new(mnemonicLabel(title, mnemonic_).c_str(), ("app." + actionName_).c_str());
    // GMenu copies an item's attributes on insertion, so a new title needs a new entry. Putting it
    // back at the same position keeps the positions of its neighbours valid.
    g_menu_remove(section_.get(), position_);
    g_menu_insert_item(section_.get(), position_, item);
}

void MenuModelItem::setEnabled(bool enabled) {
    g_simple_action_set_enabled(action_.get(), enabled);
}

}  // namespace hearthmill::gtk
