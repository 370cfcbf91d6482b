#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "doubles/EventLog.h"
#include "platform/ArtisanProgram.h"

namespace hearthmill::test {

// The logger's preferences text and the Documents folder as a test sets them; records each
// start, whose answer waits until the test gives it. Logs "artisan.open <command> <argument>".
class FakeArtisanProgram final : public platform::ArtisanProgram {
  public:
    explicit FakeArtisanProgram(EventLog& log) : log_(log) {}

    std::optional<std::string> preferencesText() const override { return preferences; }
    std::optional<std::string> documentsFolder() const override { return documents; }
    void open(const std::string& command, const std::string& argument,
              std::function<void(bool started)> answered) override {
        opened.emplace_back(command, argument);
        answers.push_back(std::move(answered));
        log_.record("artisan.open " + command + " " + argument);
    }
    std::optional<double> recordingsNoticeDelay() const override { return noticeDelay; }

    // Gives the oldest start's answer, as the main queue would.
    void answer(bool started) {
        auto answered = std::move(answers.front());
        answers.erase(answers.begin());
        answered(started);
    }

    std::optional<std::string> preferences;
    std::optional<std::string> documents = "/home/tester/Documents";
    std::vector<std::pair<std::string, std::string>> opened;
    std::vector<std::function<void(bool started)>> answers;
    std::optional<double> noticeDelay;

  private:
    EventLog& log_;
};

}  // namespace hearthmill::test
