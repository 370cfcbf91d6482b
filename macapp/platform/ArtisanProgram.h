#pragma once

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
    // shell's environment; not waited for, a failure to start is ignored.
    virtual void open(const std::string& command, const std::string& argument) = 0;
};

}  // namespace hearthmill::platform
