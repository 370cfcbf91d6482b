// Notifications and the launcher badge over the session bus, to a notification service of the
// test's own on the private bus of the desktop it runs on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "desktop/DesktopLoop.h"
#include "platform/gtk/DBusNotificationCenter.h"

namespace hearthmill::test {
namespace {

using platform::NotificationAuthorization;

// Drives a DBusNotificationCenter against a stub notification service that lives in the same
// process but talks to it over the real session bus. The stub has its own connection, exports the
// interface described here and records each call and badge signal it receives in plain vectors. A
// test posts or removes through the center, waits with runUntil until the stub's records reach an
// expected size, and then checks their content. GDBus delivers the stub's callbacks through the
// main loop, so no record changes between two statements that don't wait. The stub hands out ids
// from 1 upwards, and the expectations on ids and replacements rest on that.
constexpr const char* introspection = R"XML(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg direction="in" type="s"/><arg direction="in" type="u"/><arg direction="in" type="s"/>
      <arg direction="in" type="s"/><arg direction="in" type="s"/><arg direction="in" type="as"/>
      <arg direction="in" type="a{sv}"/><arg direction="in" type="i"/>
      <arg direction="out" type="u"/>
    </method>
    <method name="CloseNotification"><arg direction="in" type="u"/></method>
    <method name="GetCapabilities"><arg direction="out" type="as"/></method>
    <method name="GetServerInformation">
      <arg direction="out" type="s"/><arg direction="out" type="s"/>
      <arg direction="out" type="s"/><arg direction="out" type="s"/>
    </method>
  </interface>
</node>)XML";

// Owns org.freedesktop.Notifications on a connection of its own and records what it is asked.
class StubNotificationService {
  public:
    // One Notify call as it arrived. The strings are copies, because the message they are read
    // from is gone once the call has been handled.
    struct Notification {
        std::string appName;
        // Zero asks for a new notification; another value is the id of the one to replace.
        std::uint32_t replacesId;
        std::string summary;
        std::string body;
        // Empty when the hint was absent or was not a string, which a test can tell apart from an
        // empty string.
        std::optional<std::string> soundName;
        std::optional<std::string> desktopEntry;
        // The action keys, without their labels.
        std::vector<std::string> actions;
    };

    // The service announces these capabilities.
    explicit StubNotificationService(std::vector<std::string> capabilities = {"body", "sound"})
        : capabilities_(std::move(capabilities)) {
        g_autofree char* address =
            g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        // A connection of the stub's own, not the process-wide one from g_bus_get, makes it a
        // separate peer on the bus and lets the destructor close it. The message bus flag makes
        // GDBus say hello to the bus, without which the connection would have no name and could
        // not request one.
        connection_ = g_dbus_connection_new_for_address_sync(
            address,
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        // Only needed until the registration below, which keeps its own reference to the
        // interface.
        g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(introspection, nullptr);
        static const GDBusInterfaceVTable vtable{.method_call = onMethodCall};
        // The object is exported before the name is requested, so a caller that finds the name
        // owned also finds the object. The stub passes itself as callback data and therefore has
        // to stay at its address while registered.
        registration_ =
            g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                              node->interfaces[0], &vtable, this, nullptr, nullptr);
        // Neither sender nor path is given, so the signal is taken from whoever emits it on this
        // bus.
        badgeSubscription_ = g_dbus_connection_signal_subscribe(
            connection_, nullptr, "com.canonical.Unity.LauncherEntry", "Update", nullptr, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, onBadge, this, nullptr);
        // The call blocks until the bus has answered, so a center used after the constructor does
        // not race with the request for the name.
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u), nullptr,
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        // The reply is null when the call failed, and g_variant_unref accepts no null.
        if (reply) {
            g_variant_unref(reply);
        }
    }
    // Both callbacks hold a bare pointer to this object, so they are withdrawn before the
    // connection is closed and released.
    ~StubNotificationService() {
        g_dbus_connection_signal_unsubscribe(connection_, badgeSubscription_);
        g_dbus_connection_unregister_object(connection_, registration_);
        // When the connection closes, the bus gives up the name it owned, and the stub of the next
        // test can claim it.
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }

    // What the service says when the user clicks notification id: the token, then the action.
    void click(std::uint32_t id, const char* action = "default") {
        // Emitted without a destination, so every subscriber gets it and has to tell by the id
        // whether the notification is its own.
        g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/Notifications",
                                      "org.freedesktop.Notifications", "ActivationToken",
                                      g_variant_new("(us)", id, "token-of-the-click"), nullptr);
        g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/Notifications",
                                      "org.freedesktop.Notifications", "ActionInvoked",
                                      g_variant_new("(us)", id, action), nullptr);
    }

    // In order of arrival, replacements included. As long as nothing is replaced, the entry at
    // index n belongs to id n + 1.
    std::vector<Notification> notified;
    // The ids of the CloseNotification calls in order of arrival, recorded whether or not the stub
    // ever gave out such an id.
    std::vector<std::uint32_t> closed;
    int capabilityQueries = 0;
    // Each Update signal: the entry, the count and whether it is visible.
    std::vector<std::tuple<std::string, gint64, bool>> badges;

  private:
    // Answers the four methods of the interface. GDBus checks each call against the introspection
    // data first, so an unknown method or wrong argument types never get here. Each branch returns
    // a value exactly once, which also gives up the invocation.
    static void onMethodCall(GDBusConnection*, const char*, const char*, const char*,
                             const char* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<StubNotificationService*>(data);
        if (g_str_equal(method, "GetCapabilities")) {
            ++self->capabilityQueries;
            GVariantBuilder names;
            // The full type is given up front so that an empty list of capabilities still builds a
            // valid empty array.
            g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
            for (const auto& name : self->capabilities_) {
                g_variant_builder_add(&names, "s", name.c_str());
            }
            // g_variant_new ends the builder and consumes it, so it needs no clearing.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &names));
        } else if (g_str_equal(method, "GetServerInformation")) {
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(ssss)", "stub", "test", "1", "1.2"));
        } else if (g_str_equal(method, "Notify")) {
            const char *appName, *icon, *summary, *body;
            guint32 replaces = 0;
            gint32 timeout = 0;
            g_autoptr(GVariantIter) actions = nullptr;
            g_autoptr(GVariant) hints = nullptr;
            // The strings taken with & point into parameters and are not freed. The iterator and
            // the hints are new references, which their autoptr variables release.
            g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &appName, &replaces, &icon, &summary,
                          &body, &actions, &hints, &timeout);
            Notification notification{appName, replaces, summary, body, {}, {}, {}};
            const char* key = nullptr;
            const char* label = nullptr;
            // Actions come as one flat list of key, label, key, label. Each turn takes two entries
            // and keeps the first, so a list of four strings gives two keys, and a last key
            // without a label is dropped.
            while (g_variant_iter_next(actions, "&s", &key) &&
                   g_variant_iter_next(actions, "&s", &label)) {
                notification.actions.emplace_back(key);
            }
            const char* text = nullptr;
            // The lookup fails and leaves text alone when the hint is missing or has another type,
            // so the optional stays empty.
            if (g_variant_lookup(hints, "sound-name", "&s", &text)) {
                notification.soundName = text;
            }
            if (g_variant_lookup(hints, "desktop-entry", "&s", &text)) {
                notification.desktopEntry = text;
            }
            // Recorded before the answer with the id is sent. A test that sees the new entry
            // therefore can't assume that the center has already learned the id.
            self->notified.push_back(notification);
            // A replacement keeps the id it replaces, as the service's specification says.
            guint32 id = replaces != 0 ? replaces : ++self->lastId_;
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
        } else {
            // Only CloseNotification is left here, as the other three methods of the interface are
            // handled above.
            guint32 id = 0;
            g_variant_get(parameters, "(u)", &id);
            self->closed.push_back(id);
            // A null value is answered as an empty tuple, which fits a method without out
            // arguments.
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    static void onBadge(GDBusConnection*, const char*, const char*, const char*, const char*,
                        GVariant* parameters, gpointer data) {
        const char* entry = nullptr;
        g_autoptr(GVariant) properties = nullptr;
        g_variant_get(parameters, "(&s@a{sv})", &entry, &properties);
        // These values stay when the signal lacks the property or carries it with another type. A
        // missing count is thus recorded as -1 and can't be mistaken for a count of 0.
        gint64 count = -1;
        gboolean visible = FALSE;
        g_variant_lookup(properties, "count", "x", &count);
        g_variant_lookup(properties, "count-visible", "b", &visible);
        static_cast<StubNotificationService*>(data)->badges.emplace_back(entry, count, visible);
    }

    std::vector<std::string> capabilities_;
    // Raised before it is used, so the first id is 1. Zero is never given out, because in a Notify
    // call it means that nothing is replaced.
    guint32 lastId_ = 0;
    GDBusConnection* connection_ = nullptr;
    guint registration_ = 0;
    guint badgeSubscription_ = 0;
};

// Each test makes its own service and center, so ids start again at 1 and no records carry over.
class NotificationCenterTest : public ::testing::Test {
  protected:
    void SetUp() override { initGtkOnce(); }

    // Turns the center's callback into a return value by waiting for it. If no answer comes, the
    // expectation fails and the result is notDetermined, which equals neither of the answers the
    // tests look for.
    NotificationAuthorization authorization(gtk::DBusNotificationCenter& center) {
        std::optional<NotificationAuthorization> answer;
        center.getAuthorization([&](NotificationAuthorization state) { answer = state; });
        EXPECT_TRUE(runUntil([&] { return answer.has_value(); }));
        return answer.value_or(NotificationAuthorization::notDetermined);
    }
};

TEST_F(NotificationCenterTest, PostsEachNotificationAnewWithTheDefaultSoundAndClosesThemLater) {
    gtk::DBusNotificationCenter center("io.hearthmill.Test", "Hearthmill");
    // No service owns the name yet, and that counts as denied.
    EXPECT_EQ(authorization(center), NotificationAuthorization::denied);

    // The same center has to notice the service that appears now, so its earlier answer must not
    // stick.
    StubNotificationService service;
    EXPECT_EQ(authorization(center), NotificationAuthorization::authorized);
    center.add("A1", {.title = "Roast done", .body = "Batch 12", .defaultSound = true});
    center.add("A2", {.title = "Roast done", .body = "Batch 12", .defaultSound = true});
    ASSERT_TRUE(runUntil([&] { return service.notified.size() == 2; }));
    // Same title and body, but two identifiers: both calls must ask for a new notification. The
    // application name is the center's second argument and the desktop entry its first.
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
    // The order of the closes is not part of what is tested: A3 can be closed only after its id
    // has come, the others at once.
    std::sort(service.closed.begin(), service.closed.end());
    EXPECT_EQ(service.closed, (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST_F(NotificationCenterTest, TakingOneBackClosesOnlyThatOneEvenBeforeItsIdCame) {
    StubNotificationService service;
    gtk::DBusNotificationCenter center("io.hearthmill.Test", "Hearthmill");
    center.add("A1", {.title = "Roast done", .body = ""});
    ASSERT_TRUE(runUntil([&] { return service.notified.size() == 1; }));
    // A2's call is under way when it is taken back: it is closed once its id comes.
    center.add("A2", {.title = "Cooling", .body = ""});
    // No wait lies between add and remove, so the center can't have the answer with the id yet.
    center.remove("A2");
    ASSERT_TRUE(runUntil([&] { return service.closed.size() == 1; }));
    // A1 got id 1 and A2 id 2. A close of id 1 would mean that the wrong notification was taken
    // back.
    EXPECT_EQ(service.closed, std::vector<std::uint32_t>{2});
    // Posted again under the same name, it is a new notification, not a replacement.
    center.add("A2", {.title = "Cooling again", .body = ""});
    ASSERT_TRUE(runUntil([&] { return service.notified.size() == 3; }));
    EXPECT_EQ(service.notified[2].replacesId, 0u);
    center.remove("A1");
    ASSERT_TRUE(runUntil([&] { return service.closed.size() == 2; }));
    // A1 kept its id through all that happened to A2.
    EXPECT_EQ(service.closed[1], 1u);
}

// The first characters of a text, as a notification is given them.
std::string firstCharacters(const std::string& text, long characters) {
    const char* start = text.c_str();
    return std::string(start, std::size_t(g_utf8_offset_to_pointer(start, characters) - start));
}

std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

TEST_F(NotificationCenterTest, ABodyGoesToAServiceThatReadsMarkupEscapedAndTheTitleAsWritten) {
    // It is "body-markup" that calls for escaping; the test without it expects the same kind of
    // text unchanged.
    StubNotificationService service({"body", "body-markup", "body-hyperlinks", "body-images"});
    gtk::DBusNotificationCenter center("io.hearthmill.Test", "Hearthmill");
    const std::string markup = R"(<b>Roast</b> <a href="http://other-host/phish">done</a> )"
                               R"(<img src="file:///etc/passwd"> & "cool" 'now')";
    center.add("A1", {.title = "<i>Batch</i> & 12", .body = markup, .defaultSound = true});
    // Clipped first, then escaped: the thousand characters the user sees are the page's own.
    center.add("A2", {.title = "T", .body = repeated("<", 1500), .defaultSound = true});
    ASSERT_TRUE(runUntil([&] { return service.notified.size() == 2; }));
    EXPECT_EQ(service.notified[0].summary, "<i>Batch</i> & 12");
    // Only the angle brackets and the ampersand are replaced. Both kinds of quotes stay, as they
    // have no meaning outside a tag.
    EXPECT_EQ(service.notified[0].body,
              "&lt;b&gt;Roast&lt;/b&gt; &lt;a href=\"http://other-host/phish\"&gt;done&lt;/a&gt; "
              "&lt;img src=\"file:///etc/passwd\"&gt; &amp; \"cool\" 'now'");
    // 1500 characters are clipped to 999 and an ellipsis, and then each of the 999 grows to four.
    // Escaped first, the text would be cut after 249 whole entities and three characters of the
    // next, which leaves a broken "&lt" at the end.
    EXPECT_EQ(service.notified[1].body, repeated("&lt;", 999) + "…");

    // The capabilities are asked once.
    center.add("A3", {.title = "T", .body = "<b>", .defaultSound = true});
    ASSERT_TRUE(runUntil([&] { return service.notified.size() == 3; }));
    EXPECT_EQ(service.notified[2].body, "&lt;b&gt;");
    // Three notifications were posted by now, two of them before the capabilities could be known.
    EXPECT_EQ(service.capabilityQueries, 1);
}

TEST_F(NotificationCenterTest, ABodyGoesAsWrittenToAServiceThatReadsNoMarkup) {
    StubNotificationService service({"body", "sound"});
    gtk::DBusNotificationCenter center("io.hearthmill.Test", "Hearthmill");
    center.add("A1", {.title = "T", .body = "<b>12</b> & 13", .defaultSound = true});
    ASSERT_TRUE(runUntil([&] { return service.notified.size() == 1; }));
    EXPECT_EQ(service.notified[0].body, "<b>12</b> & 13");
}

TEST_F(NotificationCenterTest, TitlesAndBodiesAreClippedToWholeCharacters) {
    StubNotificationService service;
    gtk::DBusNotificationCenter center("io.hearthmill.Test", "Hearthmill");
    // Four thousand characters in ten thousand bytes. Both clips end inside a group: 199 is 49
    // groups and three characters, 999 is 249 groups and three, so the four-byte character is the
    // first one left out.
    const std::string mixed = repeated("a\u00e9\u7089\U0001F525", 1000);  // 1, 2, 3, 4 bytes
    // The limits are 200 characters for a title and 1000 for a body, and the ellipsis counts as
    // one: 201 characters become 199 and the ellipsis, while 200 stay whole. Each invalid byte
    // becomes one replacement character, so the two bytes of an unfinished character give two. The
    // literals are split before "b" because it would otherwise be read as another hex digit of the
    // escape.
    const struct {
        const char* what;
        std::string title;
        std::string body;
        std::string shownTitle;
        std::string shownBody;
    } cases[] = {
        {"short", "Roast done", "Batch 12", "Roast done", "Batch 12"},
        {"exactly the most", repeated("\u00e9", 200), repeated("\u7089", 1000),
         repeated("\u00e9", 200), repeated("\u7089", 1000)},
        {"one more than the most", repeated("\u00e9", 201), repeated("\u7089", 1001),
         repeated("\u00e9", 199) + "…", repeated("\u7089", 999) + "…"},
        {"characters of every length", mixed, mixed, firstCharacters(mixed, 199) + "…",
         firstCharacters(mixed, 999) + "…"},
        {"megabytes", std::string(10'000'000, 'x'), std::string(10'000'000, 'y'),
         std::string(199, 'x') + "…", std::string(999, 'y') + "…"},
        {"invalid UTF-8",
         "a\xff\xfe"
         "b",
         "\xe7\x82",
         "a\uFFFD\uFFFD"
         "b",
         "\uFFFD\uFFFD"},
        {"a NUL ends the text", std::string("Roast\0done", 10), "", "Roast", ""},
    };
    // Serves twice: it gives each case an identifier of its own, so that none replaces the one
    // before, and it is the number of calls to wait for.
    std::size_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        center.add("C" + std::to_string(count), {.title = c.title, .body = c.body});
        ++count;
        ASSERT_TRUE(runUntil([&] { return service.notified.size() == count; }));
        EXPECT_EQ(service.notified.back().summary, c.shownTitle);
        EXPECT_EQ(service.notified.back().body, c.shownBody);
    }
}

TEST_F(NotificationCenterTest, AnEarlierIdentifierReplacesItsNotificationWithTheLatestContent) {
    StubNotificationService service;
    // Posted before the bus is there: they wait for it, in order.
    gtk::DBusNotificationCenter center("io.hearthmill.Test", "Hearthmill");
    center.add("A", {.title = "A", .body = "1"});
    center.add("B", {.title = "B", .body = "1"});
    // Before the id of "B" is known only the latest content waits to replace it.
    center.add("B", {.title = "B", .body = "2"});
    // This overwrites the waiting "2", which never reaches the service: four adds give three
    // calls, A1, B1 and B3.
    center.add("B", {.title = "B", .body = "3"});
    ASSERT_TRUE(runUntil([&] { return service.notified.size() == 3; }));
    EXPECT_EQ(service.notified[0].summary + service.notified[0].body, "A1");
    EXPECT_EQ(service.notified[0].replacesId, 0u);
    EXPECT_EQ(service.notified[1].summary + service.notified[1].body, "B1");
    EXPECT_EQ(service.notified[1].replacesId, 0u);
    EXPECT_EQ(service.notified[2].summary + service.notified[2].body, "B3");
    // A was given id 1 and B id 2, and the replacement keeps the 2.
    EXPECT_EQ(service.notified[2].replacesId, 2u);

    center.add("A", {.title = "A", .body = "2"});
    ASSERT_TRUE(runUntil([&] { return service.notified.size() == 4; }));
    // Nothing more of "B" came between.
    EXPECT_EQ(service.notified[3].summary + service.notified[3].body, "A2");
    EXPECT_EQ(service.notified[3].replacesId, 1u);

    // Once taken back, an identifier starts a new notification.
    center.removeAllDelivered();
    center.add("A", {.title = "A", .body = "3"});
    ASSERT_TRUE(runUntil([&] { return service.notified.size() == 5; }));
    // The identifier was used before, but its link to id 1 went with the removal.
    EXPECT_EQ(service.notified[4].replacesId, 0u);
}

TEST_F(NotificationCenterTest, TheBadgeSignalCarriesTheCountForTheDesktopEntry) {
    StubNotificationService service;
    gtk::DBusNotificationCenter center("io.hearthmill.Test", "Hearthmill");
    center.setBadgeLabel("3");
    // No label still sends a signal, with count 0 and hidden, because the launcher would otherwise
    // go on showing the 3.
    center.setBadgeLabel(std::nullopt);
    ASSERT_TRUE(runUntil([&] { return service.badges.size() == 2; }));
    EXPECT_EQ(service.badges[0],
              std::make_tuple("application://io.hearthmill.Test.desktop", gint64(3), true));
    EXPECT_EQ(service.badges[1],
              std::make_tuple("application://io.hearthmill.Test.desktop", gint64(0), false));
}

TEST_F(NotificationCenterTest, AClickOnOneOfOursCallsTheHandlerAndOthersDoNot) {
    StubNotificationService service;
    gtk::DBusNotificationCenter center("io.hearthmill.Test", "Hearthmill");
    int activations = 0;
    std::vector<std::string> clicked;
    center.setActivationHandler([&](const std::string& identifier) {
        ++activations;
        clicked.push_back(identifier);
    });
    center.add("A1", {.title = "Roast done", .body = "Batch 12"});
    ASSERT_TRUE(runUntil([&] { return service.notified.size() == 1; }));
    EXPECT_EQ(service.notified[0].actions, std::vector<std::string>{"default"});
    // Our notification got id 1 from the service: a click on id 7 is another application's,
    // and an action other than the default is not a click on the notification.
    service.click(7);
    // The id is right and only the action differs, so this checks the action on its own.
    service.click(1, "snooze");
    service.click(1);
    ASSERT_TRUE(runUntil([&] { return activations == 1; }));
    EXPECT_EQ(clicked, std::vector<std::string>{"A1"});
    // The clicks come in order: the ones before the last called nothing.
    service.click(1);
    // A click does not end the link between id and identifier: the same notification can be
    // clicked again.
    ASSERT_TRUE(runUntil([&] { return activations == 2; }));
    // Taken back, it is no longer ours to answer.
    center.removeAllDelivered();
    ASSERT_TRUE(runUntil([&] { return service.closed.size() == 1; }));
    service.click(1);
    // A click that is ignored leaves no trace to wait for. Waiting for another notification
    // instead keeps the loop running, so that a wrong call of the handler can show before the
    // count is checked.
    center.add("A2", {.title = "Cooling", .body = ""});
    ASSERT_TRUE(runUntil([&] { return service.notified.size() == 2; }));
    EXPECT_EQ(activations, 2);
}

}  // namespace
}  // namespace hearthmill::test
