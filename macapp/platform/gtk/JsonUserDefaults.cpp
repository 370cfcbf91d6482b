#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/JsonUserDefaults.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <vector>

namespace hearthmill::gtk {

namespace {

// Settings are flat; anything nested deeper than this is damage, and writing it back would
// recurse as deep as the file goes.
constexpr int deepestNesting = 64;
// Set-aside copies kept beside the file; older ones are removed.
constexpr std::size_t keptCorruptCopies = 3;

std::string newCorruptCopyName(const std::string& path) {
    // A time stamp of its own for each copy, so a second damaged file never replaces the first.
    g_autoptr(GDateTime) now = g_date_time_new_now_utc();
    g_autofree gchar* stamp = g_date_time_format(now, "%Y%m%dT%H%M%S%f");
    std::string name = path + ".corrupt-" + stamp;
    for (int suffix = 2; g_file_test(name.c_str(), G_FILE_TEST_EXISTS); ++suffix) {
        name = path + ".corrupt-" + stamp + "-" + std::to_string(suffix);
    }
    return name;
}

void removeOldCorruptCopies(const std::string& path) {
    g_autofree gchar* folder = g_path_get_dirname(path.c_str());
    g_autofree gchar* base = g_path_get_basename(path.c_str());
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

struct FileOutcome {
    bool written = false;
    // The corrupt file is out of the way (moved aside, or it was gone).
    bool setAside = false;
};

// Any thread: touches nothing but the file system.
FileOutcome writeSettingsFile(const std::string& path, const std::string& text,
                              bool setAsideFirst) {
    FileOutcome outcome;
    g_autofree gchar* folder = g_path_get_dirname(path.c_str());
    if (g_mkdir_with_parents(folder, 0700) != 0) {
        g_debug("Settings kept in memory: %s: %s", folder, g_strerror(errno));
        return outcome;
    }
    if (setAsideFirst) {
        std::string aside = newCorruptCopyName(path);
        if (g_rename(path.c_str(), aside.c_str()) != 0 && errno != ENOENT) {
            // Writing now would destroy the only copy of what the file held.
            g_debug("Settings kept in memory: %s not moved aside: %s", path.c_str(),
                    g_strerror(errno));
            return outcome;
        }
        outcome.setAside = true;
        removeOldCorruptCopies(path);
    }
    g_autoptr(GError) error = nullptr;
    // A temporary file, fsync and rename: a crash never leaves the file half written.
    outcome.written =
        g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                 static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT |
                                                                    G_FILE_SET_CONTENTS_DURABLE),
                                 0600, &error);
    if (!outcome.written) {
        g_debug("Settings kept in memory: %s", error->message);
    }
    return outcome;
}

}  // namespace

// One write, shared by the object, the worker thread and the completion on the main loop.
struct JsonUserDefaults::Write {
    // Fixed before the worker starts.
    std::string path;
    std::string text;
    bool setAsideFirst = false;
    std::uint64_t changes = 0;
    // The worker's outcome, published under the mutex.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    FileOutcome outcome;
    // Main thread only; none once the object is gone and the completion has nobody to tell.
    JsonUserDefaults* owner = nullptr;
};

std::optional<nlohmann::json> JsonUserDefaults::parse(std::string_view text) {
    // The parser itself keeps no call stack per level, but it would build the whole depth; it
    // is refused as it is met, and nothing of it is kept.
    bool tooDeep = false;
    auto refuseDeepNesting = [&tooDeep](int depth, nlohmann::json::parse_event_t event,
                                        nlohmann::json&) {
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth >= deepestNesting) {
            tooDeep = true;
        }
        return !tooDeep;
    };
    auto parsed = nlohmann::json::parse(text, refuseDeepNesting, false);
    if (tooDeep || !parsed.is_object()) {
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

JsonUserDefaults::~JsonUserDefaults() {
    idle_.reset();
    if (writing_) {
        // Two writers at once could leave the older text last.
        std::unique_lock lock(writing_->mutex);
        writing_->finished.wait(lock, [this] { return writing_->done; });
        if (writing_->outcome.setAside) {
            corruptFileInPlace_ = false;
        }
        if (writing_->outcome.written) {
            onDisk_ = writing_->changes;
        }
        writing_->owner = nullptr;
    }
    if (changes_ > onDisk_) {
        writeSettingsFile(path_, text(), corruptFileInPlace_);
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

std::optional<std::vector<std::optional<std::string>>> JsonUserDefaults::stringArray(
    const std::string& key) const {
    auto found = values_.find(key);
    if (found == values_.end() || !found->is_array()) {
        return std::nullopt;
    }
    std::vector<std::optional<std::string>> items;
    for (const auto& item : *found) {
        items.push_back(item.is_string() ? std::optional(item.get<std::string>()) : std::nullopt);
    }
    return items;
}

void JsonUserDefaults::setStringArray(const std::string& key,
                                      const std::vector<std::string>& value) {
    set(key, nlohmann::json(value));
}

void JsonUserDefaults::remove(const std::string& key) {
    if (values_.erase(key) > 0) {
        changed();
    }
}

void JsonUserDefaults::flush(std::function<void(bool onDisk)> done) {
    flushes_.emplace_back(changes_, std::move(done));
    // Also when nothing changed since a write that failed: this is its next try.
    scheduleWrite();
}

void JsonUserDefaults::set(const std::string& key, nlohmann::json value) {
    auto found = values_.find(key);
    if (found != values_.end() && *found == value) {
        return;
    }
    values_[key] = std::move(value);
    changed();
}

void JsonUserDefaults::changed() {
    ++changes_;
    scheduleWrite();
}

std::string JsonUserDefaults::text() const {
    // Texts that are not UTF-8 are stored with replacement characters rather than lost whole.
    return values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

void JsonUserDefaults::scheduleWrite() {
    // A write under way schedules the next one when it ends, if changes came meanwhile.
    if (idle_ || writing_) {
        return;
    }
    // On idle, so the changes of one burst of events go out in one write.
    idle_ = SourceId(g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) {
            auto* self = static_cast<JsonUserDefaults*>(data);
            self->idle_.release();
            self->writeOnIdle();
            return G_SOURCE_REMOVE;
        },
        this, nullptr));
}

void JsonUserDefaults::writeOnIdle() {
    if (changes_ == onDisk_) {
        answerFlushes();
        return;
    }
    writing_ = std::make_shared<Write>();
    writing_->path = path_;
    writing_->text = text();
    writing_->setAsideFirst = corruptFileInPlace_;
    writing_->changes = changes_;
    writing_->owner = this;
    GTask* task = g_task_new(nullptr, nullptr, writeDone, nullptr);
    g_task_set_task_data(task, new std::shared_ptr<Write>(writing_),
                         [](gpointer data) { delete static_cast<std::shared_ptr<Write>*>(data); });
    g_task_run_in_thread(task, writeInThread);
    g_object_unref(task);
}

void JsonUserDefaults::writeInThread(GTask* task, gpointer, gpointer data, GCancellable*) {
    Write& write = **static_cast<std::shared_ptr<Write>*>(data);
    FileOutcome outcome = writeSettingsFile(write.path, write.text, write.setAsideFirst);
    {
        std::lock_guard lock(write.mutex);
        write.outcome = outcome;
        write.done = true;
    }
    write.finished.notify_all();
    g_task_return_boolean(task, outcome.written);
}

void JsonUserDefaults::writeDone(GObject*, GAsyncResult* result, gpointer) {
    Write& write = **static_cast<std::shared_ptr<Write>*>(g_task_get_task_data(G_TASK(result)));
    if (write.owner) {
        write.owner->writeFinished(write);
    }
}

void JsonUserDefaults::writeFinished(Write& write) {
    FileOutcome outcome;
    {
        std::lock_guard lock(write.mutex);
        outcome = write.outcome;
    }
    if (outcome.setAside) {
        corruptFileInPlace_ = false;
    }
    if (outcome.written) {
        onDisk_ = write.changes;
    } else {
        lastFailed_ = write.changes;
    }
    writing_.reset();
    if (changes_ > write.changes) {
        scheduleWrite();
    }
    answerFlushes();
}

void JsonUserDefaults::answerFlushes() {
    // Answered outside the list, as an answer may set a value or ask again.
    std::vector<std::pair<std::function<void(bool)>, bool>> answers;
    std::erase_if(flushes_, [&](auto& flush) {
        if (flush.first <= onDisk_ || flush.first <= lastFailed_) {
            answers.emplace_back(std::move(flush.second), flush.first <= onDisk_);
            return true;
        }
        return false;
    });
    for (auto& [done, onDisk] : answers) {
        done(onDisk);
    }
}

}  // namespace hearthmill::gtk
