#pragma once

#include <functional>
#include <optional>
#include <string>

namespace hearthmill::platform {

// What the shell needs of the machine around the outside roasting logger.
class ArtisanProgram {
  public:
    virtual ~ArtisanProgram() = default;
    // The text of the logger's preferences file, none when it cannot be read.
    virtual std::optional<std::string> preferencesText() const = 0;
    // The user's Documents folder, where the logger saves when told nothing else.
    virtual std::optional<std::string> documentsFolder() const = 0;
    // Starts the program (a path, or a name looked up on PATH) with the one argument, with the
    // shell's environment, and is not waited for. Answered on the main queue, after open has
    // returned, with whether it started: false when there is no such program or it cannot be
    // run (not executable, no interpreter).
    virtual void open(const std::string& command, const std::string& argument,
                      std::function<void(bool started)> answered) = 0;
    // How long recordings that do not reach the server wait before the user is told; none for
    // the shell's own choice. Only a testing switch sets it.
    virtual std::optional<double> recordingsNoticeDelay() const = 0;
};

}  // namespace hearthmill::platform
