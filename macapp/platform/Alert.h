#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hearthmill::platform {

enum class AlertStyle { warning, informational };

struct AlertTextField {
    std::string initialText;
    std::string placeholder;
    // Offered in a list under the field, in this order, each as its text; Delete on the item
    // selected there takes it out of the list and tells suggestionRemoved.
    std::vector<std::string> suggestions;
    std::function<void(const std::string& suggestion)> suggestionRemoved;
    int width = 320;
    int height = 24;
};

// Shows a line under the alert's detail, then a text the user can select and copy (a path);
// a later note replaces it. It may be called after the box has closed, and does nothing then.
using AlertNote = std::function<void(const std::string& message, const std::string& selectable)>;

struct AlertSideButton {
    std::string title;
    std::function<void(AlertNote note)> perform;
};

// A message box. With no buttons the platform shows its single default button. The first
// button is the default one.
struct AlertOptions {
    AlertStyle style = AlertStyle::informational;
    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;
    // The detail text can be selected and copied.
    bool selectableDetail = false;
    std::optional<AlertTextField> textField;
    // A check box under the message with this title, off at first (to stop further boxes).
    std::optional<std::string> suppressionButtonTitle;
    // The detail is a log: shown as written, in a monospace font, left-aligned, selectable,
    // scrolled when long.
    bool detailIsLog = false;
    // A button beside the others that acts without closing the box.
    std::optional<AlertSideButton> sideButton;
    // No window or menu of the application takes input while the box is up (the fatal alert);
    // otherwise only its window is held.
    bool holdsApplication = false;
};

struct AlertResult {
    // Index of the chosen button; -1 when the box was closed or cancelled another way.
    int button = -1;
    std::string fieldText;
    // Whether the check box of suppressionButtonTitle was on.
    bool suppressed = false;
};

struct OpenPanelOptions {
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
};

struct SavePanelOptions {
    // The file name offered at first.
    std::string suggestedName;
};

}  // namespace hearthmill::platform
