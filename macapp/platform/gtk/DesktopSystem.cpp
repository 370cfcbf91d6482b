// Gives the application its process environment, Unix signals, a free loopback port, and the
// desktop's handlers for addresses and package installation. Addresses and installations are
// asynchronous: a request returns at once and its callbacks run later from the GLib main loop, so
// what they need travels as heap data that they free. Programs started from here must not see the
// variables meant for the shell alone, so both the environment copy and the launch context leave
// them out.
#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/DesktopSystem.h"

#include <arpa/inet.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>

#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/ShellOnlyEnvironment.h"

namespace hearthmill::gtk {

namespace {

using Handler = std::function<void()>;
using Answer = std::function<void(bool)>;

// PackageKit may keep the call open while the user decides in its dialog.
constexpr int packageInstallTimeoutMs = 60 * 60 * 1000;

// Ties a GLib signal watch to an object the caller owns. A default SourceId stands for no watch.
class UnixSignalSource : public platform::SignalSource {
  public:
    explicit UnixSignalSource(SourceId source) : source_(std::move(source)) {}

  private:
    SourceId source_;
};

// These are the signals g_unix_signal_add accepts. Others, such as SIGCHLD, have to be turned away
// before GLib is called.
bool isSignalGlibWatches(int signalNumber) {
    switch (signalNumber) {
        case SIGHUP:
        case SIGINT:
        case SIGTERM:
        case SIGUSR1:
        case SIGUSR2:
        case SIGWINCH:
            return true;
        default:
            return false;
    }
}

// Finishing the call collects either a reply or an error. The outcome goes no further than the
// debug log, since the request has no way to answer its caller.
void packageInstallAnswered(GObject* source, GAsyncResult* result, gpointer) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {
        g_debug("Package installation not offered: %s", error->message);
    }
}

void sessionBusReady(GObject*, GAsyncResult* result, gpointer data) {
    // Takes over the copy made by requestPackageInstall, so it is freed on the early return too.
    // Building the call's arguments copies the name, which may therefore go while the call is
    // still pending.
    g_autofree gchar* packageName = static_cast<gchar*>(data);
    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusConnection) bus = g_bus_get_finish(result, &error);
    if (bus == nullptr) {
        g_debug("Package installation not offered: %s", error->message);
        return;
    }
    const gchar* packages[] = {packageName, nullptr};
    GVariantBuilder platformData;
    g_variant_builder_init(&platformData, G_VARIANT_TYPE_VARDICT);
    g_dbus_connection_call(bus, "org.freedesktop.PackageKit", "/org/freedesktop/PackageKit",
                           "org.freedesktop.PackageKit.Modify2", "InstallPackageNames",
                           g_variant_new("(^assa{sv})", packages, "", &platformData), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, packageInstallTimeoutMs, nullptr,
                           packageInstallAnswered, nullptr);
}

}  // namespace

platform::Environment DesktopSystem::environment() const {
    platform::Environment variables;
    g_auto(GStrv) entries = environmentForOtherPrograms();
    for (gchar** entry = entries; *entry != nullptr; ++entry) {
        // Splits at the first equals sign, since a value may contain more: "A=b=c" becomes "A"
        // with "b=c". An entry without one is skipped.
        const gchar* equals = std::strchr(*entry, '=');
        if (equals != nullptr) {
            variables.emplace(std::string(static_cast<const gchar*>(*entry), equals),
                              std::string(equals + 1));
        }
    }
    return variables;
}

std::unique_ptr<platform::SignalSource> DesktopSystem::makeSignalSource(int signalNumber,
                                                                        Handler handler) {
    if (!isSignalGlibWatches(signalNumber)) {
        g_debug("Signal %d cannot be watched on the main loop", signalNumber);
        return std::make_unique<UnixSignalSource>(SourceId());
    }
    // GLib runs this callback from the main loop, not inside the signal handler, so the handler
    // may allocate or take locks. Returning G_SOURCE_CONTINUE keeps the watch for the next signal,
    // and the destroy notify deletes the handler when the source goes.
    guint id = g_unix_signal_add_full(
        G_PRIORITY_DEFAULT, signalNumber,
        [](gpointer data) -> gboolean {
            (*static_cast<Handler*>(data))();
            return G_SOURCE_CONTINUE;
        },
        new Handler(std::move(handler)), [](gpointer data) { delete static_cast<Handler*>(data); });
    return std::make_unique<UnixSignalSource>(SourceId(id));
}

std::uint16_t DesktopSystem::reserveLoopbackPort() {
    FileDescriptor probe(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!probe.valid()) {
        return 0;
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel to pick a free port, which getsockname then reads back. The caller
    // gets just the number, with 0 meaning failure.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    // The port is stored in network byte order: 40000 is 0x9C40, which a little-endian machine
    // would read unconverted as 16540.
    return ntohs(address.sin_port);
}

void DesktopSystem::openURL(const std::string& url) {
    // The null becomes an empty function, which the completion callback tests for before calling.
    openURLAnswering(url, nullptr);
}

void DesktopSystem::openURLAnswering(const std::string& url,
                                     std::function<void(bool opened)> answered) {
    GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
    for (const std::string& name : variablesForTheShellAlone()) {
        g_app_launch_context_unsetenv(context.get(), name.c_str());
    }
    // Fails as well when the only handler needs a terminal and the desktop has none.
    g_app_info_launch_default_for_uri_async(
        url.c_str(), context.get(), nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            // The callback runs once for each launch, so it can own the answer and free it on
            // success and failure alike.
            std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
            g_autoptr(GError) error = nullptr;
            bool opened = g_app_info_launch_default_for_uri_finish(result, &error);
            if (!opened) {
                g_debug("No handler opened the address: %s", error->message);
            }
            if (*answer) {
                (*answer)(opened);
            }
        },
        new Answer(std::move(answered)));
}

void DesktopSystem::requestPackageInstall(const std::string& packageName) {
    // The name is copied because the caller's string may be gone when the bus is ready.
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, sessionBusReady, g_strdup(packageName.c_str()));
}

}  // namespace hearthmill::gtk
