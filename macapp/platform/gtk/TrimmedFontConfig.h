#pragma once

#include <optional>
#include <string>
#include <thread>

namespace hearthmill::gtk {

// Writes, in a thread of its own while the toolkit starts, a fontconfig configuration for the web
// processes: the user's own, and then the names of families not installed taken out of every
// request (platform/gtk/FontAliasTrimming.h). It gives the same fonts; on a page of some twenty
// font styles it saves the web process tens of milliseconds before its first paint.
class TrimmedFontConfig {
  public:
    // Starts writing into the folder, unless the user set fontconfig's own variables. Called
    // while no other thread runs: FONTCONFIG_FILE becomes a variable of the shell alone, set to
    // the value that means what its absence means, so that it is later replaced in place.
    explicit TrimmedFontConfig(std::string folder);
    ~TrimmedFontConfig();
    TrimmedFontConfig(const TrimmedFontConfig&) = delete;
    TrimmedFontConfig& operator=(const TrimmedFontConfig&) = delete;
    TrimmedFontConfig(TrimmedFontConfig&&) = delete;
    TrimmedFontConfig& operator=(TrimmedFontConfig&&) = delete;

    // Waits for the file (written long before, as a rule) and makes the processes WebKit starts
    // from now on read it. Returns the folder the web process's sandbox must show, or nothing
    // when no file was written: then nothing changes.
    std::optional<std::string> useForWebProcesses();

    // Fonts were installed or removed: writes the file again, in a thread, for the web
    // processes started later (those running keep the fonts they have, as GTK's own text does
    // until it hears of the change).
    void rewrite();

  private:
    void startWriting();

    std::string folder_;
    std::thread writer_;
    std::optional<std::string> written_;
    bool used_ = false;
};

// Writes the configuration into the folder with the fonts installed now; returns its path.
std::optional<std::string> writeTrimmedFontConfig(const std::string& folder);

}  // namespace hearthmill::gtk
