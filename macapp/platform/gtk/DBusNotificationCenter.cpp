#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/DBusNotificationCenter.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

namespace {

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* objectPath = "/org/freedesktop/Notifications";
constexpr const char* interface = "org.freedesktop.Notifications";
// The desktop's default sound for a new message, from the freedesktop sound naming scheme.
constexpr const char* defaultSoundName = "message-new-instant";
constexpr int callTimeoutMs = 5000;
// No character takes more bytes than this in UTF-8.
constexpr std::size_t maxCharacterBytes = 4;

// The text clipped to at most the given number of characters, the last of them "…" when
// clipped; invalid UTF-8 becomes replacement characters, and the text ends at a NUL, as a D-Bus
// string does. Only the start is looked at, so a text of megabytes costs no more than a short one.
std::string clipped(const std::string& text, std::size_t characters) {
    std::size_t head = std::min(text.size(), (characters + 1) * maxCharacterBytes);
    bool whole = head == text.size();
    if (const void* nul = std::memchr(text.data(), '\0', head)) {
        head = std::size_t(static_cast<const char*>(nul) - text.data());
        whole = true;
    }
    g_autofree char* valid = g_utf8_make_valid(text.data(), gssize(head));
    const char* end = valid;
    std::size_t counted = 0;
    while (*end && counted < characters) {
        end = g_utf8_next_char(end);
        ++counted;
    }
    if (*end == '\0' && whole) {
        return std::string(valid, std::size_t(end - valid));
    }
    // A look at less than the whole text saw more characters than are kept: the last one
    // kept makes room for the ellipsis.
    return std::string(valid, std::size_t(g_utf8_prev_char(end) - valid)) + "…";
}

// The body as the service shows it as written when it reads markup: the three characters of
// the markup escaped, as the Desktop Notifications specification asks.
std::string escapedMarkup(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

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

// Hands the service's activation token to the display, so that on Wayland the next window
// brought to the front (the click's) is activated with it rather than only asking for
// attention; X11 needs none.
void useActivationToken(const std::string& token) {
#ifdef GDK_WINDOWING_WAYLAND
    GdkDisplay* display = gdk_display_get_default();
    if (display && GDK_IS_WAYLAND_DISPLAY(display)) {
        gdk_wayland_display_set_startup_notification_id(display, token.c_str());
    }
#else
    (void)token;
#endif
}

void closeNotification(GDBusConnection* bus, std::uint32_t id) {
    g_dbus_connection_call(bus, service, objectPath, interface, "CloseNotification",
                           g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, callTimeoutMs,
                           nullptr, nullptr, nullptr);
}

}  // namespace

struct DBusNotificationCenter::State : std::enable_shared_from_this<State> {
    State(std::string applicationId, std::string displayName)
        : applicationId(std::move(applicationId)), displayName(std::move(displayName)) {}
    ~State() {
        for (guint subscription : {actionSubscription, tokenSubscription}) {
            if (subscription != 0) {
                g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
            }
        }
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The service's answers to a click: the activation token (which lets a window come to the
    // front on Wayland) and then the action.
    void listenForClicks();
    static void onActivationToken(GDBusConnection*, const char*, const char*, const char*,
                                  const char*, GVariant* parameters, gpointer data);
    static void onActionInvoked(GDBusConnection*, const char*, const char*, const char*,
                                const char*, GVariant* parameters, gpointer data);
    // The identifier this run posted the service's notification under, if it is one of ours.
    std::optional<std::string> identifierOf(std::uint32_t serviceId) const;

    // Runs the work with the session bus, or with none when there is no bus; at once when the
    // lookup is over, else in order once it is.
    void withBus(std::function<void(GDBusConnection*)> work);
    static void onBus(GObject*, GAsyncResult* result, gpointer data);

    // A notification whose takings-back count is not the current one was taken back before it
    // went out.
    void post(const std::string& identifier, const platform::NotificationContent& content,
              std::uint64_t removalsBefore);
    void askCapabilities();
    static void onCapabilities(GObject* source, GAsyncResult* result, gpointer data);
    void deliver(const std::string& identifier, const platform::NotificationContent& content);
    void send(const std::string& identifier, std::uint32_t replacesId,
              const platform::NotificationContent& content);
    static void onNotified(GObject* source, GAsyncResult* result, gpointer data);

    std::string applicationId;
    std::string displayName;

    enum class Lookup { notStarted, running, done };
    Lookup lookup = Lookup::notStarted;
    GObjectPtr<GDBusConnection> bus;
    std::vector<std::function<void(GDBusConnection*)>> waitingForBus;

    // Whether the service reads markup in bodies; until it said, bodies are escaped.
    bool capabilitiesKnown = false;
    bool askingCapabilities = false;
    bool readsMarkup = true;
    struct Waiting {
        std::string identifier;
        platform::NotificationContent content;
        std::uint64_t removalsBefore;
    };
    std::vector<Waiting> waitingForCapabilities;

    // What this run posted, by identifier: the service's id once known, whether a call for it
    // is under way, and the latest content that waits for that call to end.
    struct Posted {
        std::uint32_t serviceId = 0;
        bool calling = false;
        // Taken back while its call was under way: closed when its id comes.
        bool withdrawn = false;
        std::optional<platform::NotificationContent> next;
    };
    std::map<std::string, Posted> posted;
    // How many takings-back there were, so that a notification whose id arrives after one is
    // taken back as well.
    std::uint64_t removals = 0;

    std::function<void(const std::string&)> activated;
    guint actionSubscription = 0;
    guint tokenSubscription = 0;
    // The token the service gave with the latest click on one of ours.
    std::string activationToken;

    // What a Notify call in flight needs when its answer comes.
    struct PendingNotify {
        std::weak_ptr<State> state;
        std::string identifier;
        std::uint64_t removalsBefore;
    };
};

void DBusNotificationCenter::State::withBus(std::function<void(GDBusConnection*)> work) {
    if (lookup == Lookup::done) {
        work(bus.get());
        return;
    }
    waitingForBus.push_back(std::move(work));
    if (lookup == Lookup::notStarted) {
        lookup = Lookup::running;
        g_bus_get(G_BUS_TYPE_SESSION, nullptr, onBus, new std::weak_ptr<State>(weak_from_this()));
    }
}

void DBusNotificationCenter::State::onBus(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::weak_ptr<State>> weak(static_cast<std::weak_ptr<State>*>(data));
    g_autoptr(GError) error = nullptr;
    GObjectPtr<GDBusConnection> connection(g_bus_get_finish(result, &error));
    auto state = weak->lock();
    if (!state) {
        return;
    }
    if (!connection) {
        g_debug("no session bus for notifications: %s", error->message);
    }
    state->bus = std::move(connection);
    state->lookup = Lookup::done;
    if (state->bus) {
        state->listenForClicks();
    }
    // Work may queue more work; that runs at once now.
    auto waiting = std::move(state->waitingForBus);
    state->waitingForBus.clear();
    for (auto& work : waiting) {
        work(state->bus.get());
    }
}

void DBusNotificationCenter::State::listenForClicks() {
    // Subscriptions end with the state, so the raw pointer never outlives it.
    actionSubscription = g_dbus_connection_signal_subscribe(
        bus.get(), service, interface, "ActionInvoked", objectPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, onActionInvoked, this, nullptr);
    tokenSubscription = g_dbus_connection_signal_subscribe(
        bus.get(), service, interface, "ActivationToken", objectPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, onActivationToken, this, nullptr);
}

std::optional<std::string> DBusNotificationCenter::State::identifierOf(
    std::uint32_t serviceId) const {
    if (serviceId == 0) {
        return std::nullopt;
    }
    for (const auto& [identifier, entry] : posted) {
        if (entry.serviceId == serviceId && !entry.withdrawn) {
            return identifier;
        }
    }
    return std::nullopt;
}

// The notification's id and the text the service's signal names with it (a token, an action).
static bool idAndText(GVariant* parameters, std::uint32_t& id, const char*& text) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        return false;
    }
    g_variant_get(parameters, "(u&s)", &id, &text);
    return true;
}

void DBusNotificationCenter::State::onActivationToken(GDBusConnection*, const char*, const char*,
                                                      const char*, const char*,
                                                      GVariant* parameters, gpointer data) {
    auto* state = static_cast<State*>(data);
    std::uint32_t id = 0;
    const char* token = nullptr;
    if (idAndText(parameters, id, token) && state->identifierOf(id)) {
        state->activationToken = token;
    }
}

void DBusNotificationCenter::State::onActionInvoked(GDBusConnection*, const char*, const char*,
                                                    const char*, const char*, GVariant* parameters,
                                                    gpointer data) {
    auto* state = static_cast<State*>(data);
    std::uint32_t id = 0;
    const char* action = nullptr;
    // Other applications' notifications are clicked on the same bus.
    if (!idAndText(parameters, id, action) || !g_str_equal(action, "default")) {
        return;
    }
    std::optional<std::string> identifier = state->identifierOf(id);
    if (!identifier) {
        return;
    }
    std::string token = std::move(state->activationToken);
    state->activationToken.clear();
    if (!token.empty()) {
        useActivationToken(token);
    }
    if (state->activated) {
        // A copy: the handler may install another.
        auto activated = state->activated;
        activated(*identifier);
    }
}

void DBusNotificationCenter::State::post(const std::string& identifier,
                                         const platform::NotificationContent& content,
                                         std::uint64_t removalsBefore) {
    if (removalsBefore != removals) {
        return;
    }
    if (!capabilitiesKnown) {
        waitingForCapabilities.push_back({identifier, content, removalsBefore});
        askCapabilities();
        return;
    }
    deliver(identifier, content);
}

void DBusNotificationCenter::State::askCapabilities() {
    if (askingCapabilities) {
        return;
    }
    askingCapabilities = true;
    g_dbus_connection_call(bus.get(), service, objectPath, interface, "GetCapabilities", nullptr,
                           G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr,
                           onCapabilities, new std::weak_ptr<State>(weak_from_this()));
}

void DBusNotificationCenter::State::onCapabilities(GObject* source, GAsyncResult* result,
                                                   gpointer data) {
    std::unique_ptr<std::weak_ptr<State>> weak(static_cast<std::weak_ptr<State>*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    auto state = weak->lock();
    if (!state) {
        return;
    }
    state->askingCapabilities = false;
    if (reply) {
        // Links and images are markup too; a service that takes them reads markup.
        g_autofree const char** capabilities = nullptr;
        g_variant_get(reply, "(^a&s)", &capabilities);
        state->readsMarkup = false;
        for (const char** capability = capabilities; capability && *capability; ++capability) {
            if (g_str_equal(*capability, "body-markup") ||
                g_str_equal(*capability, "body-hyperlinks") ||
                g_str_equal(*capability, "body-images")) {
                state->readsMarkup = true;
            }
        }
        state->capabilitiesKnown = true;
    } else {
        // Asked again with the next notification; these go out escaped.
        g_debug("notification service capabilities unknown: %s", error->message);
    }
    auto waiting = std::move(state->waitingForCapabilities);
    state->waitingForCapabilities.clear();
    for (const auto& notification : waiting) {
        if (notification.removalsBefore == state->removals) {
            state->deliver(notification.identifier, notification.content);
        }
    }
}

void DBusNotificationCenter::State::deliver(const std::string& identifier,
                                            const platform::NotificationContent& content) {
    Posted& entry = posted[identifier];
    if (entry.calling) {
        // Only the latest of what comes meanwhile goes out, replacing the one the call gives.
        entry.next = content;
        return;
    }
    send(identifier, entry.serviceId, content);
}

void DBusNotificationCenter::State::send(const std::string& identifier, std::uint32_t replacesId,
                                         const platform::NotificationContent& content) {
    posted[identifier].calling = true;
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(applicationId.c_str()));
    if (content.defaultSound) {
        g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string(defaultSoundName));
    }
    g_variant_builder_add(&hints, "{sv}", "x-hearthmill-id",
                          g_variant_new_string(identifier.c_str()));
    std::string body = readsMarkup ? escapedMarkup(content.body) : content.body;
    // The default action is what a click on the notification does; its label is not shown.
    const char* actions[] = {"default", displayName.c_str(), nullptr};
    GVariant* parameters =
        g_variant_new("(susss^asa{sv}i)", displayName.c_str(), replacesId, applicationId.c_str(),
                      content.title.c_str(), body.c_str(), actions, &hints, -1);
    g_dbus_connection_call(bus.get(), service, objectPath, interface, "Notify", parameters,
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr,
                           onNotified, new PendingNotify{weak_from_this(), identifier, removals});
}

void DBusNotificationCenter::State::onNotified(GObject* source, GAsyncResult* result,
                                               gpointer data) {
    std::unique_ptr<PendingNotify> pending(static_cast<PendingNotify*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    std::uint32_t id = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &id);
    } else {
        g_debug("notification not posted: %s", error->message);
    }
    auto state = pending->state.lock();
    if (!state) {
        return;
    }
    if (state->removals != pending->removalsBefore) {
        if (id != 0) {
            closeNotification(G_DBUS_CONNECTION(source), id);
        }
        return;
    }
    Posted& entry = state->posted[pending->identifier];
    entry.calling = false;
    if (entry.withdrawn) {
        if (id != 0) {
            closeNotification(G_DBUS_CONNECTION(source), id);
        }
        entry.withdrawn = false;
        id = 0;
        entry.serviceId = 0;
    }
    if (id != 0) {
        entry.serviceId = id;
    }
    if (entry.next) {
        platform::NotificationContent next = std::move(*entry.next);
        entry.next.reset();
        state->send(pending->identifier, entry.serviceId, next);
    }
}

DBusNotificationCenter::DBusNotificationCenter(std::string applicationId, std::string displayName)
    : state_(std::make_shared<State>(std::move(applicationId), std::move(displayName))) {}

DBusNotificationCenter::~DBusNotificationCenter() = default;

void DBusNotificationCenter::getAuthorization(
    std::function<void(platform::NotificationAuthorization)> done) {
    state_->withBus([done = std::move(done)](GDBusConnection* connection) mutable {
        if (!connection) {
            done(platform::NotificationAuthorization::notDetermined);
            return;
        }
        auto* pending =
            new std::function<void(platform::NotificationAuthorization)>(std::move(done));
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
    });
}

void DBusNotificationCenter::add(const std::string& identifier,
                                 const platform::NotificationContent& content) {
    // First of all, so that a text of megabytes costs no more than a short one.
    platform::NotificationContent shown{
        .title = clipped(content.title, platform::maxTitleCharacters),
        .body = clipped(content.body, platform::maxBodyCharacters),
        .defaultSound = content.defaultSound};
    State* state = state_.get();
    std::uint64_t removalsBefore = state->removals;
    // The work runs at once or from the state's own queue, so the state outlives it.
    state->withBus(
        [state, identifier, shown = std::move(shown), removalsBefore](GDBusConnection* connection) {
            if (connection) {
                state->post(identifier, shown, removalsBefore);
            }
        });
}

void DBusNotificationCenter::removeAllDelivered() {
    State* state = state_.get();
    ++state->removals;
    state->withBus([state](GDBusConnection* connection) {
        if (connection) {
            for (const auto& [identifier, entry] : state->posted) {
                if (entry.serviceId != 0) {
                    closeNotification(connection, entry.serviceId);
                }
            }
        }
        // One still under way is closed when its id comes.
        state->posted.clear();
    });
}

void DBusNotificationCenter::remove(const std::string& identifier) {
    State* state = state_.get();
    state->withBus([state, identifier](GDBusConnection* connection) {
        std::erase_if(state->waitingForCapabilities, [&](const State::Waiting& waiting) {
            return waiting.identifier == identifier;
        });
        auto entry = state->posted.find(identifier);
        if (entry == state->posted.end()) {
            return;
        }
        entry->second.next.reset();
        if (entry->second.calling) {
            entry->second.withdrawn = true;
            return;
        }
        if (connection && entry->second.serviceId != 0) {
            closeNotification(connection, entry->second.serviceId);
        }
        state->posted.erase(entry);
    });
}

void DBusNotificationCenter::setActivationHandler(
    std::function<void(const std::string& identifier)> activated) {
    state_->activated = std::move(activated);
}

void DBusNotificationCenter::setBadgeLabel(const std::optional<std::string>& label) {
    // The launcher shows a count; a label that is no number hides it.
    gint64 count = 0;
    if (label) {
        count = g_ascii_strtoll(label->c_str(), nullptr, 10);
    }
    bool visible = label && count > 0;
    setUrgency(visible);
    std::string uri = "application://" + state_->applicationId + ".desktop";
    state_->withBus([uri, count, visible](GDBusConnection* connection) {
        if (!connection) {
            return;
        }
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count));
        g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(visible));
        g_autoptr(GError) error = nullptr;
        if (!g_dbus_connection_emit_signal(
                connection, nullptr, "/com/canonical/unity/launcherentry",
                "com.canonical.Unity.LauncherEntry", "Update",
                g_variant_new("(sa{sv})", uri.c_str(), &properties), &error)) {
            g_debug("badge not sent: %s", error->message);
        }
    });
}

}  // namespace hearthmill::gtk
