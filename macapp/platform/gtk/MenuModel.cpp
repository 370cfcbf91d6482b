#include "platform/gtk/MenuModel.h"

namespace hearthmill::gtk {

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

std::vector<std::string> acceleratorsFor(const platform::MenuItemOptions& item) {
    if (item.keyEquivalent.empty()) {
        return {};
    }
    gunichar character = g_utf8_get_char(item.keyEquivalent.c_str());
    std::string modifiers = "<Primary>";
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

MenuModelItem::MenuModelItem(GMenu* section, int position, std::string action,
                             GSimpleAction* stateAction)
    : section_(G_MENU(g_object_ref(section))),
      position_(position),
      action_(std::move(action)),
      stateAction_(stateAction ? G_SIMPLE_ACTION(g_object_ref(stateAction)) : nullptr) {}

void MenuModelItem::setChecked(bool checked) {
    if (stateAction_) {
        g_simple_action_set_state(stateAction_.get(), g_variant_new_boolean(checked));
    }
}

void MenuModelItem::setTitle(const std::string& title) {
    g_autoptr(GMenuItem) item =
        g_menu_item_new(literalLabel(title).c_str(), ("app." + action_).c_str());
    g_menu_remove(section_.get(), position_);
    g_menu_insert_item(section_.get(), position_, item);
}

}  // namespace hearthmill::gtk
