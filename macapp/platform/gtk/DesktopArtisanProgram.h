#pragma once

#include "platform/ArtisanProgram.h"

namespace hearthmill::gtk {

// The logger's Qt settings file under the user's configuration folder, the XDG Documents folder
// and a detached start of the logger; HEARTHMILL_RECORDINGS_NOTICE_SECONDS, a testing switch,
// shortens the wait before recordings that do not reach the server are reported.
class DesktopArtisanProgram : public platform::ArtisanProgram {
  public:
    std::optional<std::string> preferencesText() const override;
    std::optional<std::string> documentsFolder() const override;
    void open(const std::string& command, const std::string& argument,
              std::function<void(bool started)> answered) override;
    std::optional<double> recordingsNoticeDelay() const override;
};

}  // namespace hearthmill::gtk
