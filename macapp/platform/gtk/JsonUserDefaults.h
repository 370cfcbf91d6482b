#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/UserDefaults.h"
#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

// The settings as one JSON object in a file, read once at the start. Changes are written whole
// on idle, many changes in one write, by a worker thread (temporary file, fsync, rename), so
// the main loop never waits for the disk and a kill at any moment leaves the old file or the
// new one. One write is under way at a time.
class JsonUserDefaults : public platform::UserDefaults {
  public:
    // A missing file is no settings; an unreadable or corrupt one (or one nested deeper than
    // settings ever are) too, and it is moved aside to "<path>.corrupt-<time>" before the first
    // write, so nothing in it is lost unseen. The newest few such copies are kept.
    explicit JsonUserDefaults(std::string path);
    // Waits for the write under way and writes what is still unwritten, on this thread: only
    // once the main loop has ended, so the last value set before the end is kept.
    ~JsonUserDefaults() override;
    JsonUserDefaults(const JsonUserDefaults&) = delete;
    JsonUserDefaults& operator=(const JsonUserDefaults&) = delete;
    // The settings a file's text holds: one JSON object, or none.
    static std::optional<nlohmann::json> parse(std::string_view text);

    std::optional<std::string> string(const std::string& key) const override;
    void setString(const std::string& key, const std::string& value) override;
    std::optional<double> number(const std::string& key) const override;
    void setNumber(const std::string& key, double value) override;
    std::optional<std::vector<std::optional<std::string>>> stringArray(
        const std::string& key) const override;
    void setStringArray(const std::string& key, const std::vector<std::string>& value) override;
    void remove(const std::string& key) override;
    void flush(std::function<void(bool onDisk)> done) override;

  private:
    struct Write;
    static void writeInThread(GTask* task, gpointer source, gpointer data, GCancellable* cancel);
    static void writeDone(GObject* source, GAsyncResult* result, gpointer unused);

    void set(const std::string& key, nlohmann::json value);
    void changed();
    void scheduleWrite();
    void writeOnIdle();
    void writeFinished(Write& write);
    void answerFlushes();
    std::string text() const;

    std::string path_;
    nlohmann::json values_ = nlohmann::json::object();
    bool corruptFileInPlace_ = false;
    // Every change counts up; a write carries the count of the values it holds.
    std::uint64_t changes_ = 0;
    std::uint64_t onDisk_ = 0;
    std::uint64_t lastFailed_ = 0;
    SourceId idle_;
    std::shared_ptr<Write> writing_;
    std::vector<std::pair<std::uint64_t, std::function<void(bool)>>> flushes_;
};

}  // namespace hearthmill::gtk
