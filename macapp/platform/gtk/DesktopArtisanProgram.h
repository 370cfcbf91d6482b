#pragma once

#include "platform/ArtisanProgram.h"

namespace hearthmill::gtk {

// The logger's Qt settings file under the user's configuration folder, the XDG Documents folder
// and a detached start of the logger.
class DesktopArtisanProgram : public platform::ArtisanProgram {
  public:
    std::optional<std::string> preferencesText() const override;
    std::optional<std::string> documentsFolder() const override;
    void open(const std::string& command, const std::string& argument) override;
};

}  // namespace hearthmill::gtk
