#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/UserDefaults.h"

namespace hearthmill::gtk {

// The settings as one JSON object in a file, read once and written whole after each change.
class JsonUserDefaults : public platform::UserDefaults {
  public:
    // A missing file is no settings; an unreadable or corrupt one (or one nested deeper than
    // settings ever are) too, and it is moved aside to "<path>.corrupt-<time>" before the first
    // write, so nothing in it is lost unseen. The newest few such copies are kept.
    explicit JsonUserDefaults(std::string path);
    JsonUserDefaults(const JsonUserDefaults&) = delete;
    // The settings a file's text holds: one JSON object, or none.
    static std::optional<nlohmann::json> parse(std::string_view text);
    JsonUserDefaults& operator=(const JsonUserDefaults&) = delete;

    std::optional<std::string> string(const std::string& key) const override;
    void setString(const std::string& key, const std::string& value) override;
    std::optional<double> number(const std::string& key) const override;
    void setNumber(const std::string& key, double value) override;
    void remove(const std::string& key) override;

  private:
    void set(const std::string& key, nlohmann::json value);
    void write();
    std::string newCorruptCopyName() const;
    void removeOldCorruptCopies() const;

    std::string path_;
    nlohmann::json values_ = nlohmann::json::object();
    bool corruptFileInPlace_ = false;
};

}  // namespace hearthmill::gtk
