// Checks local paths, creates folders and empty files, and reads whole files or just their ends
// through GLib and POSIX calls. The methods work from their arguments alone and share no state, so
// they need no order of calls. A failure comes back as false or as an empty optional.
#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/LocalFileSystem.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

bool LocalFileSystem::exists(const std::string& path) const {
    return g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
}

bool LocalFileSystem::isExecutableFile(const std::string& path) const {
    // Followed links matter: a virtual environment's python3 is one.
    struct stat status;
    // A folder can pass the X_OK test too, so the regular-file check is what keeps folders out.
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

bool LocalFileSystem::createDirectories(const std::string& path) {
    return g_mkdir_with_parents(path.c_str(), 0755) == 0;
}

bool LocalFileSystem::isUsableFolder(const std::string& path) {
    // A folder created here is open to its owner only; an existing one keeps its mode. Adding
    // entries takes both write and search permission.
    return g_mkdir_with_parents(path.c_str(), 0700) == 0 && access(path.c_str(), W_OK | X_OK) == 0;
}

bool LocalFileSystem::createEmptyFile(const std::string& path) {
    // O_TRUNC empties a file that is already there.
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

std::optional<std::string> LocalFileSystem::readFileEnd(const std::string& path,
                                                        std::size_t maxBytes) const {
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status;
    if (!file.valid() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    auto size = static_cast<std::size_t>(status.st_size);
    // With 10 bytes in the file and maxBytes 4, start is 6; a file of 3 bytes is read from 0.
    off_t start = static_cast<off_t>(size > maxBytes ? size - maxBytes : 0);
    std::string end(size - static_cast<std::size_t>(start), '\0');
    std::size_t filled = 0;
    // The file may shrink meanwhile (a server's log being emptied): keep what was there.
    while (filled < end.size()) {
        ssize_t got = pread(file.get(), end.data() + filled, end.size() - filled,
                            start + static_cast<off_t>(filled));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file now ends here; an error also stops the loop, and the bytes read so
        // far are returned.
        if (got <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    end.resize(filled);
    return end;
}

}  // namespace hearthmill::gtk
