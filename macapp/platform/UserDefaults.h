#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hearthmill::platform {

// The shell's per-user settings. A value set is read back at once; it reaches the disk later,
// without the caller waiting, and the last one set before the shell ends is not lost.
class UserDefaults {
  public:
    virtual ~UserDefaults() = default;
    virtual std::optional<std::string> string(const std::string& key) const = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
    virtual std::optional<double> number(const std::string& key) const = 0;
    virtual void setNumber(const std::string& key, double value) = 0;
    // A list of texts: none when the value is no list, and none for an item that is no text.
    virtual std::optional<std::vector<std::optional<std::string>>> stringArray(
        const std::string& key) const = 0;
    virtual void setStringArray(const std::string& key, const std::vector<std::string>& value) = 0;
    virtual void remove(const std::string& key) = 0;
    // Calls done later on the main loop, never inside this call: true once every value set so
    // far is on disk, false when that write failed (the values stay readable all the same).
    virtual void flush(std::function<void(bool onDisk)> done) = 0;
};

}  // namespace hearthmill::platform
