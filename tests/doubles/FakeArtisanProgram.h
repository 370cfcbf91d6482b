#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "doubles/EventLog.h"
#include "platform/ArtisanProgram.h"

namespace hearthmill::test {

// The logger's preferences text and the Documents folder as a test sets them; records each
// start. Logs "artisan.open <command> <argument>".
class FakeArtisanProgram final : public platform::ArtisanProgram {
  public:
    explicit FakeArtisanProgram(EventLog& log) : log_(log) {}

    std::optional<std::string> preferencesText() const override { return preferences; }
    std::optional<std::string> documentsFolder() const override { return documents; }
    void open(const std::string& command, const std::string& argument) override {
        opened.emplace_back(command, argument);
        log_.record("artisan.open " + command + " " + argument);
    }

    std::optional<std::string> preferences;
    std::optional<std::string> documents = "/home/tester/Documents";
    std::vector<std::pair<std::string, std::string>> opened;

  private:
    EventLog& log_;
};

}  // namespace hearthmill::test
