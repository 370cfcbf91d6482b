#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

// Notifications through org.freedesktop.Notifications on the session bus, and the launcher
// badge through the com.canonical.Unity.LauncherEntry signal for the application's desktop
// entry, with the window's urgency hint beside it.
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
    void add(const std::string& identifier, const platform::NotificationContent& content) override;
    void removeAllDelivered() override;
    void setBadgeLabel(const std::optional<std::string>& label) override;

  private:
    GDBusConnection* bus();
    // What this run posted: the service's ids, and how many takings-back there were, so that
    // a notification whose id arrives after one is taken back as well.
    struct Posted {
        std::vector<std::uint32_t> ids;
        std::uint64_t removals = 0;
    };
    struct PendingNotify;
    static void onNotified(GObject* bus, GAsyncResult* result, gpointer data);

    std::string applicationId_;
    std::string displayName_;
    GObjectPtr<GDBusConnection> bus_;
    bool busLookedUp_ = false;
    std::shared_ptr<Posted> posted_;
};

}  // namespace hearthmill::gtk
