/*
 * These tests compare menu titles and key equivalents, given as plain strings, with the GTK label
 * and accelerator strings the menu model makes of them. Each test walks a table of cases, so a new
 * rule needs only a new row.
 */
#include <gtest/gtest.h>

#include "platform/gtk/MenuModel.h"

namespace hearthmill::gtk {
namespace {

TEST(MenuModel, MnemonicMarksTheLetterInTheTitleOrFollowsTheTitlesWords) {
    struct Case {
        const char* title;
        // A value of 0 asks for no mnemonic, so "Minimize" gets no underscore. Matching respects
        // case: 'O' passes over the small letters in "Zoom" and marks "Out".
        char mnemonic;
        const char* label;
    };
    const Case cases[] = {
        {"Reload", 'R', "_Reload"},
        // The letter as written, not the first of either case.
        {"Zoom Out", 'O', "Zoom _Out"},
        {"Cut", 't', "Cu_t"},
        {"Print…", 'P', "_Print…"},
        // A title without the letter gets it after its words, before the ellipsis.
        {"重新载入", 'R', "重新载入(_R)"},
        {"打印…", 'P', "打印(_P)…"},
        {"连接服务器… (roaster.local)", 'C', "连接服务器(_C)… (roaster.local)"},
        {"Cut", 'c', "Cut(_C)"},
        // Underscores of the title itself stay text.
        {"Connect to Server… (my_host)", 'C', "_Connect to Server… (my__host)"},
        {"窑_1", 'H', "窑__1(_H)"},
        {"Minimize", 0, "Minimize"},
        {"a_b", '_', "a__b"},
    };
    for (const auto& c : cases) {
        // The rows share one assertion, so the trace tells which title failed.
        SCOPED_TRACE(c.title);
        EXPECT_EQ(mnemonicLabel(c.title, c.mnemonic), c.label);
    }
}

TEST(MenuModel, KeyEquivalentsBecomeAccelerators) {
    struct Case {
        const char* key;
        const char* action;
        std::vector<std::string> accelerators;
    };
    // An upper-case letter stands for Shift, so "Z" becomes Shift with a small z, yet "F11" stays
    // whole and gets no modifier. An empty key gives an empty list.
    const Case cases[] = {
        {"r", "reload", {"<Primary>r"}},
        {"Z", "redo", {"<Primary><Shift>z"}},
        {",", "connectToServer", {"<Primary>comma"}},
        {"F11", "fullScreen", {"F11"}},
        {"F", "find", {"<Primary><Shift>f"}},
        {"+", "zoomIn", {"<Primary>plus", "<Primary>equal", "<Primary>KP_Add"}},
        {"", "about", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        platform::MenuItemOptions item{.keyEquivalent = c.key, .actionName = c.action};
        EXPECT_EQ(acceleratorsFor(item), c.accelerators);
    }
}

}  // namespace
}  // namespace hearthmill::gtk
