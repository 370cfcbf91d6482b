#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/JsonUserDefaults.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

namespace hearthmill::gtk {

namespace {

// Settings are flat; anything nested deeper than this is damage, and writing it back would
// recurse as deep as the file goes.
constexpr int deepestNesting = 64;
// Set-aside copies kept beside the file; older ones are removed.
constexpr std::size_t keptCorruptCopies = 3;

// The JSON parser builds whatever depth it reads, so the depth is checked on the text first.
bool nestedTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepestNesting) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::optional<nlohmann::json> JsonUserDefaults::parse(std::string_view text) {
    auto parsed =
        nestedTooDeep(text) ? nlohmann::json() : nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}

JsonUserDefaults::JsonUserDefaults(std::string path) : path_(std::move(path)) {
    g_autofree gchar* contents = nullptr;
    gsize length = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_file_get_contents(path_.c_str(), &contents, &length, &error)) {
        if (!g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT)) {
            g_debug("Settings read as empty: %s", error->message);
            corruptFileInPlace_ = true;
        }
        return;
    }
    if (auto parsed = parse(std::string_view(contents, length))) {
        values_ = std::move(*parsed);
    } else {
        g_debug("Settings read as empty: %s holds no JSON object", path_.c_str());
        corruptFileInPlace_ = true;
    }
}

std::optional<std::string> JsonUserDefaults::string(const std::string& key) const {
    auto found = values_.find(key);
    if (found == values_.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

void JsonUserDefaults::setString(const std::string& key, const std::string& value) {
    set(key, value);
}

std::optional<double> JsonUserDefaults::number(const std::string& key) const {
    auto found = values_.find(key);
    if (found == values_.end() || !found->is_number()) {
        return std::nullopt;
    }
    return found->get<double>();
}

void JsonUserDefaults::setNumber(const std::string& key, double value) {
    set(key, value);
}

void JsonUserDefaults::remove(const std::string& key) {
    if (values_.erase(key) > 0) {
        write();
    }
}

void JsonUserDefaults::set(const std::string& key, nlohmann::json value) {
    auto found = values_.find(key);
    if (found != values_.end() && *found == value) {
        return;
    }
    values_[key] = std::move(value);
    write();
}

std::string JsonUserDefaults::newCorruptCopyName() const {
    // A time stamp of its own for each copy, so a second damaged file never replaces the first.
    g_autoptr(GDateTime) now = g_date_time_new_now_utc();
    g_autofree gchar* stamp = g_date_time_format(now, "%Y%m%dT%H%M%S%f");
    std::string name = path_ + ".corrupt-" + stamp;
    for (int suffix = 2; g_file_test(name.c_str(), G_FILE_TEST_EXISTS); ++suffix) {
        name = path_ + ".corrupt-" + stamp + "-" + std::to_string(suffix);
    }
    return name;
}

void JsonUserDefaults::removeOldCorruptCopies() const {
    g_autofree gchar* folder = g_path_get_dirname(path_.c_str());
    g_autofree gchar* base = g_path_get_basename(path_.c_str());
    std::string prefix = std::string(base) + ".corrupt-";
    g_autoptr(GDir) entries = g_dir_open(folder, 0, nullptr);
    if (!entries) {
        return;
    }
    std::vector<std::string> copies;
    while (const gchar* entry = g_dir_read_name(entries)) {
        if (g_str_has_prefix(entry, prefix.c_str())) {
            copies.emplace_back(entry);
        }
    }
    // The stamps sort by time.
    std::sort(copies.begin(), copies.end());
    for (std::size_t index = 0; index + keptCorruptCopies < copies.size(); ++index) {
        g_autofree gchar* old = g_build_filename(folder, copies[index].c_str(), nullptr);
        g_unlink(old);
    }
}

void JsonUserDefaults::write() {
    g_autofree gchar* folder = g_path_get_dirname(path_.c_str());
    if (g_mkdir_with_parents(folder, 0700) != 0) {
        g_debug("Settings kept in memory: %s: %s", folder, g_strerror(errno));
        return;
    }
    if (corruptFileInPlace_) {
        std::string aside = newCorruptCopyName();
        if (g_rename(path_.c_str(), aside.c_str()) != 0 && errno != ENOENT) {
            // Writing now would destroy the only copy of what the file held.
            g_debug("Settings kept in memory: %s not moved aside: %s", path_.c_str(),
                    g_strerror(errno));
            return;
        }
        corruptFileInPlace_ = false;
        removeOldCorruptCopies();
    }
    // Texts that are not UTF-8 are stored with replacement characters rather than lost whole.
    std::string text = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    g_autoptr(GError) error = nullptr;
    // A temporary file, fsync and rename: a crash never leaves the file half written.
    if (!g_file_set_contents_full(path_.c_str(), text.data(), static_cast<gssize>(text.size()),
                                  static_cast<GFileSetContentsFlags>(
                                      G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE),
                                  0600, &error)) {
        g_debug("Settings kept in memory: %s", error->message);
    }
}

}  // namespace hearthmill::gtk
