/*
 * Keeps settings in memory, in one map per value type, and logs changes as they are made. The maps
 * are independent: setting a string leaves a number under the same key in place, and a getter
 * looks only in its own map. Writes take effect at once, so a flush stores nothing and just
 * answers success on the queue. The object must outlive its queued flushes, which use its counter
 * and log.
 */
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "doubles/EventLog.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

namespace hearthmill::test {

// Settings in maps. Logs "defaults.set <key>=<value>" (a list as "[a,b]") and "defaults.remove
// <key>", and "defaults.flushed" when it answers a flush, on the queue's next turn.
class FakeUserDefaults final : public platform::UserDefaults {
  public:
    FakeUserDefaults(EventLog& log, platform::MainQueue& queue) : log_(log), queue_(&queue) {}
    // Flushes are answered on this queue from now on.
    void answerOn(platform::MainQueue& queue) { queue_ = &queue; }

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
        // std::to_string writes six decimals, so 1.5 is logged as 1.500000.
        log_.record("defaults.set " + key + "=" + std::to_string(value));
    }
    // The outer optional is empty for an unknown key; an empty stored list comes back as a
    // present, empty vector.
    std::optional<std::vector<std::optional<std::string>>> stringArray(
        const std::string& key) const override {
        auto found = arrays.find(key);
        return found == arrays.end() ? std::nullopt : std::optional(found->second);
    }
    void setStringArray(const std::string& key, const std::vector<std::string>& value) override {
        std::string listed;
        // Clearing replaces the old list and also creates the key, so an empty value is stored and
        // logged as "[]".
        arrays[key].clear();
        for (const auto& item : value) {
            arrays[key].emplace_back(item);
            listed += (listed.empty() ? "" : ",") + item;
        }
        log_.record("defaults.set " + key + "=[" + listed + "]");
    }
    void remove(const std::string& key) override {
        // The key may be in more than one map, so it is erased from them all; an absent key is
        // still logged.
        strings.erase(key);
        numbers.erase(key);
        arrays.erase(key);
        log_.record("defaults.remove " + key);
    }
    void flush(std::function<void(bool)> done) override {
        ++flushesPending;
        // A flush already queued stays on its old queue after answerOn.
        queue_->async([this, done = std::move(done)] {
            // Lowered before done runs, so the completion no longer sees its own flush as pending.
            --flushesPending;
            log_.record("defaults.flushed");
            done(true);
        });
    }

    std::map<std::string, std::string> strings;
    std::map<std::string, double> numbers;
    // A list as stored, with none for an item that is no text.
    std::map<std::string, std::vector<std::optional<std::string>>> arrays;
    int flushesPending = 0;

  private:
    EventLog& log_;
    platform::MainQueue* queue_;
};

}  // namespace hearthmill::test
