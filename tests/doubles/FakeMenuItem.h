/*
 * Keeps an item's latest state in public fields for tests to read, while the setters for the check
 * mark and the title also log under the item's action name.
 */
#pragma once

#include <string>

#include "doubles/EventLog.h"
#include "platform/Menu.h"

namespace hearthmill::test {

// An installed menu item; logs "menu.<action>.checked=0|1" and "menu.<action>.title=<title>".
// Whether it is enabled is kept, not logged.
class FakeMenuItem final : public platform::MenuItem {
  public:
    FakeMenuItem(EventLog& log, std::string actionName, std::string title)
        : title(std::move(title)), actionName_(std::move(actionName)), log_(log) {}

    void setChecked(bool isChecked) override {
        // Setting the same value again is logged again, so a test can count redundant updates.
        checked = isChecked;
        log_.record("menu." + actionName_ + ".checked=" + (isChecked ? "1" : "0"));
    }
    void setTitle(const std::string& newTitle) override {
        title = newTitle;
        log_.record("menu." + actionName_ + ".title=" + newTitle);
    }

    void setEnabled(bool isEnabled) override { enabled = isEnabled; }

    bool checked = false;
    bool enabled = true;
    std::string title;

  private:
    std::string actionName_;
    // Held by reference, so the log must outlive the item.
    EventLog& log_;
};

}  // namespace hearthmill::test
