#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/JsonUserDefaults.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>

namespace hearthmill::gtk {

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
    auto parsed = nlohmann::json::parse(contents, contents + length, nullptr, false);
    if (parsed.is_object()) {
        values_ = std::move(parsed);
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

void JsonUserDefaults::write() {
    g_autofree gchar* folder = g_path_get_dirname(path_.c_str());
    if (g_mkdir_with_parents(folder, 0700) != 0) {
        g_debug("Settings kept in memory: %s: %s", folder, g_strerror(errno));
        return;
    }
    if (corruptFileInPlace_) {
        std::string aside = path_ + ".corrupt";
        if (g_rename(path_.c_str(), aside.c_str()) != 0 && errno != ENOENT) {
            // Writing now would destroy the only copy of what the file held.
            g_debug("Settings kept in memory: %s not moved aside: %s", path_.c_str(),
                    g_strerror(errno));
            return;
        }
        corruptFileInPlace_ = false;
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
