#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/LocalFileSystem.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

bool LocalFileSystem::exists(const std::string& path) const {
    return g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
}

bool LocalFileSystem::isExecutableFile(const std::string& path) const {
    // Followed links matter: a virtual environment's python3 is one.
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

bool LocalFileSystem::createDirectories(const std::string& path) {
    return g_mkdir_with_parents(path.c_str(), 0755) == 0;
}

bool LocalFileSystem::createEmptyFile(const std::string& path) {
    FileDescriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    return file.valid() && close(file.release()) == 0;
}

std::optional<std::string> LocalFileSystem::readFile(const std::string& path) const {
    g_autofree gchar* contents = nullptr;
    gsize length = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
        g_debug("%s", error->message);
        return std::nullopt;
    }
    return std::string(contents, length);
}

}  // namespace hearthmill::gtk
