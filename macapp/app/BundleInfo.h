#pragma once

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace hearthmill {

// The build-time settings of the application (Info.json beside the executable) and its
// resource folder.
class BundleInfo {
  public:
    BundleInfo() = default;
    // A text that is not a JSON object reads as no settings at all.
    BundleInfo(const std::string& infoJson, std::optional<std::string> resourcePath);

    // The value when it is a text (valid UTF-8 without NUL), exactly as read.
    std::optional<std::string> string(const std::string& key) const;
    // The value when it is an object whose values are all such texts.
    std::optional<std::map<std::string, std::string>> stringDictionary(
        const std::string& key) const;
    const std::optional<std::string>& resourcePath() const { return resourcePath_; }
    // Whether the text was a JSON object at all.
    bool readable() const { return readable_; }

    // The settings file that exists but could not be read, so messages can name it.
    const std::optional<std::string>& unreadableFile() const { return unreadableFile_; }
    void setUnreadableFile(std::string path) { unreadableFile_ = std::move(path); }

  private:
    nlohmann::json info_ = nlohmann::json::object();
    std::optional<std::string> resourcePath_;
    bool readable_ = false;
    std::optional<std::string> unreadableFile_;
};

// The running application's bundle, set by main before anything reads it.
const BundleInfo& mainBundle();
void setMainBundle(BundleInfo bundle);

}  // namespace hearthmill
