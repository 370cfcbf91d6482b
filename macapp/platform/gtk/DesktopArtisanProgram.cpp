// Reads the logger's settings file, finds the folder for documents, starts a program without
// waiting for it and takes a testing delay from the environment. The methods share no state of
// their own and need no order of calls. Settings or a delay that cannot be used come back as an
// empty optional, while the outcome of a start is answered later from the main loop.
#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/DesktopArtisanProgram.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/gtk/ShellOnlyEnvironment.h"

namespace hearthmill::gtk {

namespace {

// A settings file is a few kilobytes; anything far larger is not one.
constexpr goffset largestPreferences = goffset{16} * 1024 * 1024;

}  // namespace

std::optional<std::string> DesktopArtisanProgram::preferencesText() const {
    g_autofree char* path =
        g_build_filename(g_get_user_config_dir(), "artisan-scope", "Artisan.conf", nullptr);
    GStatBuf status;
    // The type is checked before the contents are read, because reading a named pipe here could
    // block. A file of exactly 16777216 bytes still passes.
    if (g_stat(path, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > largestPreferences) {
        return std::nullopt;
    }
    g_autofree char* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path, &contents, &length, nullptr)) {
        return std::nullopt;
    }
    return std::string(contents, length);
}

std::optional<std::string> DesktopArtisanProgram::documentsFolder() const {
    // GLib gives null when no documents folder is configured. Neither path is checked for
    // existence.
    if (const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS)) {
        return std::string(documents);
    }
    g_autofree char* fallback = g_build_filename(g_get_home_dir(), "Documents", nullptr);
    return std::string(fallback);
}

void DesktopArtisanProgram::open(const std::string& command, const std::string& argument,
                                 std::function<void(bool started)> answered) {
    const char* argv[] = {command.c_str(), argument.c_str(), nullptr};
    g_autoptr(GError) error = nullptr;
    g_auto(GStrv) environment = environmentForOtherPrograms();
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib reaps the child itself; the shell never waits.
    // GLib learns whether the program could be run from its child before it returns.
    bool started = g_spawn_async(nullptr, const_cast<char**>(argv), environment,
                                 GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_CHILD_INHERITS_STDIN),
                                 nullptr, nullptr, nullptr, &error);
    if (!started) {
        g_debug("cannot start %s: %s", command.c_str(), error->message);
    }
    using Answer = std::function<void()>;
    // Queued rather than called here, so on the main loop's thread the caller gets its answer
    // after open has returned, on failure too. Removing the source frees the heap copy.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        +[](gpointer data) {
            (*static_cast<Answer*>(data))();
            return G_SOURCE_REMOVE;
        },
        new Answer([answered = std::move(answered), started] { answered(started); }),
        +[](gpointer data) { delete static_cast<Answer*>(data); });
}

std::optional<double> DesktopArtisanProgram::recordingsNoticeDelay() const {
    // A testing switch: the end-to-end tests cannot wait the ten minutes.
    const char* seconds = std::getenv("HEARTHMILL_RECORDINGS_NOTICE_SECONDS");
    if (!seconds || !*seconds) {
        return std::nullopt;
    }
    char* end = nullptr;
    double value = g_ascii_strtod(seconds, &end);
    // The whole text must be a number: "2.5" gives 2.5 in any locale, "5s" stops at the s and is
    // refused. The negated comparison also turns away NaN.
    if (*end != '\0' || !(value >= 0)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace hearthmill::gtk
