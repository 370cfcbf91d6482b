#pragma once

#include <map>
#include <optional>
#include <string>

#include "doubles/EventLog.h"
#include "platform/UserDefaults.h"

namespace hearthmill::test {

// Settings in two maps. Logs "defaults.set <key>=<value>" and "defaults.remove <key>".
class FakeUserDefaults final : public platform::UserDefaults {
  public:
    explicit FakeUserDefaults(EventLog& log) : log_(log) {}

    std::optional<std::string> string(const std::string& key) const override {
        auto found = strings.find(key);
        return found == strings.end() ? std::nullopt : std::optional(found->second);
    }
    void setString(const std::string& key, const std::string& value) override {
        strings[key] = value;
        log_.record("defaults.set " + key + "=" + value);
    }
    std::optional<double> number(const std::string& key) const override {
        auto found = numbers.find(key);
        return found == numbers.end() ? std::nullopt : std::optional(found->second);
    }
    void setNumber(const std::string& key, double value) override {
        numbers[key] = value;
        log_.record("defaults.set " + key + "=" + std::to_string(value));
    }
    void remove(const std::string& key) override {
        strings.erase(key);
        numbers.erase(key);
        log_.record("defaults.remove " + key);
    }

    std::map<std::string, std::string> strings;
    std::map<std::string, double> numbers;

  private:
    EventLog& log_;
};

}  // namespace hearthmill::test
