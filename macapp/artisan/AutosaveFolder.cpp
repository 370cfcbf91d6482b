// Where the logger autosaves its recordings, as its own preferences say.
#include "app/AppDelegate.h"
#include "artisan/QtSettings.h"

namespace hearthmill {

std::optional<std::string> AppDelegate::artisanAutosaveFolder() const {
    if (auto preferences = platform.artisan.preferencesText()) {
        // Used as written: not trimmed, no tilde expanded, not tested for existence. A NUL
        // (Qt's "\0" escape) makes it no path at all.
        auto path = qtSettingsText(*preferences, "autosavepath");
        if (path && !path->empty() && path->find('\0') == std::string::npos) {
            return path;
        }
    }
    return platform.artisan.documentsFolder();
}

}  // namespace hearthmill
