#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/DBusNotificationCenter.h"

#include <gtk/gtk.h>

#include <cstdlib>

namespace hearthmill::gtk {

namespace {

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* objectPath = "/org/freedesktop/Notifications";
constexpr const char* interface = "org.freedesktop.Notifications";
// The desktop's default sound for a new message, from the freedesktop sound naming scheme.
constexpr const char* defaultSoundName = "message-new-instant";
constexpr int callTimeoutMs = 5000;

// The application's windows (there is one, the main window) show the badge as urgency.
void setUrgency(bool urgent) {
    auto* application = g_application_get_default();
    if (!application || !GTK_IS_APPLICATION(application)) {
        return;
    }
    for (GList* item = gtk_application_get_windows(GTK_APPLICATION(application)); item;
         item = item->next) {
        gtk_window_set_urgency_hint(GTK_WINDOW(item->data), urgent);
    }
}

}  // namespace

struct DBusNotificationCenter::PendingNotify {
    std::weak_ptr<Posted> posted;
    std::uint64_t removalsBefore;
};

DBusNotificationCenter::DBusNotificationCenter(std::string applicationId, std::string displayName)
    : applicationId_(std::move(applicationId)),
      displayName_(std::move(displayName)),
      posted_(std::make_shared<Posted>()) {}

DBusNotificationCenter::~DBusNotificationCenter() = default;

GDBusConnection* DBusNotificationCenter::bus() {
    if (!busLookedUp_) {
        busLookedUp_ = true;
        g_autoptr(GError) error = nullptr;
        bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
        if (!bus_) {
            g_debug("no session bus for notifications: %s", error->message);
        }
    }
    return bus_.get();
}

void DBusNotificationCenter::getAuthorization(
    std::function<void(platform::NotificationAuthorization)> done) {
    GDBusConnection* connection = bus();
    if (!connection) {
        done(platform::NotificationAuthorization::notDetermined);
        return;
    }
    auto* pending = new std::function<void(platform::NotificationAuthorization)>(std::move(done));
    g_dbus_connection_call(
        connection, service, objectPath, interface, "GetServerInformation", nullptr,
        G_VARIANT_TYPE("(ssss)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(platform::NotificationAuthorization)>> done(
                static_cast<std::function<void(platform::NotificationAuthorization)>*>(data));
            g_autoptr(GError) error = nullptr;
            g_autoptr(GVariant) reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (!reply) {
                g_debug("no notification service: %s", error->message);
            }
            (*done)(reply ? platform::NotificationAuthorization::authorized
                          : platform::NotificationAuthorization::denied);
        },
        pending);
}

void DBusNotificationCenter::add(const std::string& identifier,
                                 const platform::NotificationContent& content) {
    GDBusConnection* connection = bus();
    if (!connection) {
        return;
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(applicationId_.c_str()));
    if (content.defaultSound) {
        g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string(defaultSoundName));
    }
    g_variant_builder_add(&hints, "{sv}", "x-hearthmill-id",
                          g_variant_new_string(identifier.c_str()));
    // Replaces-id 0: every notification is a new one.
    GVariant* parameters =
        g_variant_new("(susssasa{sv}i)", displayName_.c_str(), 0u, applicationId_.c_str(),
                      content.title.c_str(), content.body.c_str(), nullptr, &hints, -1);
    g_dbus_connection_call(connection, service, objectPath, interface, "Notify", parameters,
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr,
                           onNotified, new PendingNotify{posted_, posted_->removals});
}

void DBusNotificationCenter::onNotified(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingNotify> pending(static_cast<PendingNotify*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
        g_debug("notification not posted: %s", error->message);
        return;
    }
    std::uint32_t id = 0;
    g_variant_get(reply, "(u)", &id);
    auto posted = pending->posted.lock();
    if (!posted) {
        return;
    }
    if (posted->removals != pending->removalsBefore) {
        g_dbus_connection_call(G_DBUS_CONNECTION(source), service, objectPath, interface,
                               "CloseNotification", g_variant_new("(u)", id), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr, nullptr, nullptr);
    } else {
        posted->ids.push_back(id);
    }
}

void DBusNotificationCenter::removeAllDelivered() {
    GDBusConnection* connection = bus();
    if (!connection) {
        return;
    }
    ++posted_->removals;
    for (std::uint32_t id : posted_->ids) {
        g_dbus_connection_call(connection, service, objectPath, interface, "CloseNotification",
                               g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE,
                               callTimeoutMs, nullptr, nullptr, nullptr);
    }
    posted_->ids.clear();
}

void DBusNotificationCenter::setBadgeLabel(const std::optional<std::string>& label) {
    // The launcher shows a count; a label that is no number hides it.
    gint64 count = 0;
    if (label) {
        count = g_ascii_strtoll(label->c_str(), nullptr, 10);
    }
    bool visible = label && count > 0;
    setUrgency(visible);
    GDBusConnection* connection = bus();
    if (!connection) {
        return;
    }
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count));
    g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(visible));
    std::string uri = "application://" + applicationId_ + ".desktop";
    g_autoptr(GError) error = nullptr;
    if (!g_dbus_connection_emit_signal(connection, nullptr, "/com/canonical/unity/launcherentry",
                                       "com.canonical.Unity.LauncherEntry", "Update",
                                       g_variant_new("(sa{sv})", uri.c_str(), &properties),
                                       &error)) {
        g_debug("badge not sent: %s", error->message);
    }
}

}  // namespace hearthmill::gtk
