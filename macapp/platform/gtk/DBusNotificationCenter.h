#pragma once

#include <memory>
#include <string>

#include "platform/NotificationCenter.h"

namespace hearthmill::gtk {

// Notifications through org.freedesktop.Notifications on the session bus, and the launcher
// badge through the com.canonical.Unity.LauncherEntry signal for the application's desktop
// entry, with the window's urgency hint beside it. The bus is looked up without waiting; what
// is asked meanwhile goes out, in order, once it is there.
class DBusNotificationCenter final : public platform::NotificationCenter {
  public:
    // The application id names the desktop entry; the display name is the sending
    // application's name.
    DBusNotificationCenter(std::string applicationId, std::string displayName);
    ~DBusNotificationCenter() override;
    DBusNotificationCenter(const DBusNotificationCenter&) = delete;
    DBusNotificationCenter& operator=(const DBusNotificationCenter&) = delete;

    // This desktop keeps no per-application permission: there is nothing to ask.
    void requestAuthorization() override {}
    // Authorised when a notification service answers on the session bus.
    void getAuthorization(std::function<void(platform::NotificationAuthorization)> done) override;
    // A text the service would read as markup is escaped, when the service says it reads
    // markup in bodies; a replacement waits for the service's id of the one it replaces.
    void add(const std::string& identifier, const platform::NotificationContent& content) override;
    void removeAllDelivered() override;
    void remove(const std::string& identifier) override;
    // Each notification carries the default action; the service's ActionInvoked for one of
    // this run's notifications calls the handler, after the display got the activation token
    // that came with the click.
    void setActivationHandler(
        std::function<void(const std::string& identifier)> activated) override;
    void setBadgeLabel(const std::optional<std::string>& label) override;

  private:
    // The bus, the service's capabilities and what this run posted; the calls in flight hold
    // it weakly, so an answer after the center ended finds nothing.
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace hearthmill::gtk
