// Notifications and the launcher badge over the session bus, to a notification service of the
// test's own on the private bus of the desktop it runs on.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "desktop/DesktopLoop.h"
#include "platform/gtk/DBusNotificationCenter.h"

namespace hearthmill::test {
namespace {

using platform::NotificationAuthorization;

constexpr const char* introspection = R"XML(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg direction="in" type="s"/><arg direction="in" type="u"/><arg direction="in" type="s"/>
      <arg direction="in" type="s"/><arg direction="in" type="s"/><arg direction="in" type="as"/>
      <arg direction="in" type="a{sv}"/><arg direction="in" type="i"/>
      <arg direction="out" type="u"/>
    </method>
    <method name="CloseNotification"><arg direction="in" type="u"/></method>
    <method name="GetServerInformation">
      <arg direction="out" type="s"/><arg direction="out" type="s"/>
      <arg direction="out" type="s"/><arg direction="out" type="s"/>
    </method>
  </interface>
</node>)XML";

// Owns org.freedesktop.Notifications on a connection of its own and records what it is asked.
class StubNotificationService {
  public:
    struct Notification {
        std::string appName;
        std::uint32_t replacesId;
        std::string summary;
        std::string body;
        std::optional<std::string> soundName;
        std::optional<std::string> desktopEntry;
    };

    StubNotificationService() {
        g_autofree char* address =
            g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        connection_ = g_dbus_connection_new_for_address_sync(
            address,
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(introspection, nullptr);
        static const GDBusInterfaceVTable vtable{.method_call = onMethodCall};
        registration_ =
            g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                              node->interfaces[0], &vtable, this, nullptr, nullptr);
        badgeSubscription_ = g_dbus_connection_signal_subscribe(
            connection_, nullptr, "com.canonical.Unity.LauncherEntry", "Update", nullptr, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, onBadge, this, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u), nullptr,
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (reply) {
            g_variant_unref(reply);
        }
    }
    ~StubNotificationService() {
        g_dbus_connection_signal_unsubscribe(connection_, badgeSubscription_);
        g_dbus_connection_unregister_object(connection_, registration_);
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }

    std::vector<Notification> notified;
    std::vector<std::uint32_t> closed;
    // Each Update signal: the entry, the count and whether it is visible.
    std::vector<std::tuple<std::string, gint64, bool>> badges;

  private:
    static void onMethodCall(GDBusConnection*, const char*, const char*, const char*,
                             const char* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<StubNotificationService*>(data);
        if (g_str_equal(method, "GetServerInformation")) {
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(ssss)", "stub", "test", "1", "1.2"));
        } else if (g_str_equal(method, "Notify")) {
            const char *appName, *icon, *summary, *body;
            guint32 replaces = 0;
            gint32 timeout = 0;
            g_autoptr(GVariantIter) actions = nullptr;
            g_autoptr(GVariant) hints = nullptr;
            g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &appName, &replaces, &icon, &summary,
                          &body, &actions, &hints, &timeout);
            Notification notification{appName, replaces, summary, body, {}, {}};
            const char* text = nullptr;
            if (g_variant_lookup(hints, "sound-name", "&s", &text)) {
                notification.soundName = text;
            }
            if (g_variant_lookup(hints, "desktop-entry", "&s", &text)) {
                notification.desktopEntry = text;
            }
            self->notified.push_back(notification);
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(u)", guint32(self->notified.size())));
        } else {
            guint32 id = 0;
            g_variant_get(parameters, "(u)", &id);
            self->closed.push_back(id);
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    static void onBadge(GDBusConnection*, const char*, const char*, const char*, const char*,
                        GVariant* parameters, gpointer data) {
        const char* entry = nullptr;
        g_autoptr(GVariant) properties = nullptr;
        g_variant_get(parameters, "(&s@a{sv})", &entry, &properties);
        gint64 count = -1;
        gboolean visible = FALSE;
        g_variant_lookup(properties, "count", "x", &count);
        g_variant_lookup(properties, "count-visible", "b", &visible);
        static_cast<StubNotificationService*>(data)->badges.emplace_back(entry, count, visible);
    }

    GDBusConnection* connection_ = nullptr;
    guint registration_ = 0;
    guint badgeSubscription_ = 0;
};

class NotificationCenterTest : public ::testing::Test {
  protected:
    void SetUp() override { initGtkOnce(); }

    NotificationAuthorization authorization(gtk::DBusNotificationCenter& center) {
        std::optional<NotificationAuthorization> answer;
        center.getAuthorization([&](NotificationAuthorization state) { answer = state; });
        EXPECT_TRUE(runUntil([&] { return answer.has_value(); }));
        return answer.value_or(NotificationAuthorization::notDetermined);
    }
};

TEST_F(NotificationCenterTest, PostsEachNotificationAnewWithTheDefaultSoundAndClosesThemLater) {
    gtk::DBusNotificationCenter center("io.hearthmill.Test", "Hearthmill");
    EXPECT_EQ(authorization(center), NotificationAuthorization::denied);

    StubNotificationService service;
    EXPECT_EQ(authorization(center), NotificationAuthorization::authorized);
    center.add("A1", {.title = "Roast done", .body = "Batch 12", .defaultSound = true});
    center.add("A2", {.title = "Roast done", .body = "Batch 12", .defaultSound = true});
    ASSERT_TRUE(runUntil([&] { return service.notified.size() == 2; }));
    for (const auto& notification : service.notified) {
        EXPECT_EQ(notification.appName, "Hearthmill");
        EXPECT_EQ(notification.replacesId, 0u);
        EXPECT_EQ(notification.summary, "Roast done");
        EXPECT_EQ(notification.body, "Batch 12");
        EXPECT_EQ(notification.soundName, "message-new-instant");
        EXPECT_EQ(notification.desktopEntry, "io.hearthmill.Test");
    }
    // Taking them back also takes one whose id was not known yet.
    center.add("A3", {.title = "Cooling", .body = "", .defaultSound = true});
    center.removeAllDelivered();
    ASSERT_TRUE(runUntil([&] { return service.closed.size() == 3; }));
    std::sort(service.closed.begin(), service.closed.end());
    EXPECT_EQ(service.closed, (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST_F(NotificationCenterTest, TheBadgeSignalCarriesTheCountForTheDesktopEntry) {
    StubNotificationService service;
    gtk::DBusNotificationCenter center("io.hearthmill.Test", "Hearthmill");
    center.setBadgeLabel("3");
    center.setBadgeLabel(std::nullopt);
    ASSERT_TRUE(runUntil([&] { return service.badges.size() == 2; }));
    EXPECT_EQ(service.badges[0],
              std::make_tuple("application://io.hearthmill.Test.desktop", gint64(3), true));
    EXPECT_EQ(service.badges[1],
              std::make_tuple("application://io.hearthmill.Test.desktop", gint64(0), false));
}

}  // namespace
}  // namespace hearthmill::test
