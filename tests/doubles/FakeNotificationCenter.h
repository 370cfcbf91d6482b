/*
 * Keeps what was posted and the current badge for tests to read, and passes simulated clicks to
 * the registered handler. Authorisation queries and clicks call back directly, without a queue. A
 * click reaches nobody until a handler has been set.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "doubles/EventLog.h"
#include "platform/NotificationCenter.h"

namespace hearthmill::test {

// Answers the authorisation at once with a settable state. Logs "notifications.ask",
// "notifications.add <title>|<body>", "notifications.removeAll",
// "notifications.remove <identifier>" and "badge <label>" or
// "badge none".
class FakeNotificationCenter final : public platform::NotificationCenter {
  public:
    explicit FakeNotificationCenter(EventLog& log) : log_(log) {}

    void requestAuthorization() override { log_.record("notifications.ask"); }
    void getAuthorization(std::function<void(platform::NotificationAuthorization)> done) override {
        // Runs before getAuthorization returns, so callers must be ready for the answer during the
        // call.
        done(authorization);
    }
    void add(const std::string& identifier, const platform::NotificationContent& content) override {
        // The two lists grow together, so the same index names one notification in both. A
        // repeated identifier is appended again and replaces nothing.
        identifiers.push_back(identifier);
        delivered.push_back(content);
        log_.record("notifications.add " + content.title + "|" + content.body);
    }
    // Removals are only logged; the lists keep their entries, so a removed notification can still
    // be clicked.
    void removeAllDelivered() override { log_.record("notifications.removeAll"); }
    void remove(const std::string& identifier) override {
        log_.record("notifications.remove " + identifier);
    }
    void setActivationHandler(
        std::function<void(const std::string& identifier)> activated) override {
        activationHandler = std::move(activated);
    }
    // What the desktop does when the user clicks a delivered notification; by default the
    // latest one.
    void clickNotification(std::optional<std::string> identifier = std::nullopt) {
        if (activationHandler) {
            // After adding "a" and "b", a click without an identifier reports "b"; with nothing
            // added it reports an empty string.
            activationHandler(identifier ? *identifier
                                         : (identifiers.empty() ? "" : identifiers.back()));
        }
    }
    void setBadgeLabel(const std::optional<std::string>& label) override {
        badge = label;
        // A missing label and the label "none" give the same log line; the badge field tells them
        // apart.
        log_.record("badge " + label.value_or("none"));
    }

    platform::NotificationAuthorization authorization =
        platform::NotificationAuthorization::authorized;
    std::optional<std::string> badge;
    std::vector<std::string> identifiers;
    std::vector<platform::NotificationContent> delivered;
    // Setting another handler replaces this one, so only the latest hears clicks.
    std::function<void(const std::string&)> activationHandler;

  private:
    EventLog& log_;
};

}  // namespace hearthmill::test
