// The button of an alert that opens a file or a folder in the desktop's own program, and says
// where it is when the desktop cannot.
#include <glib.h>

#include "app/AppDelegate.h"
#include "app/DisplayedPath.h"

namespace hearthmill {

std::optional<platform::AlertSideButton> AppDelegate::openingButton(std::string title,
                                                                    const std::string& path,
                                                                    std::string notOpened) {
    g_autofree gchar* address = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!address) {
        return std::nullopt;
    }
    return platform::AlertSideButton{
        std::move(title),
        [weakSelf = weak_from_this(), address = std::string(address), shown = displayedPath(path),
         notOpened = std::move(notOpened)](const platform::AlertNote& note) {
            auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            // A desktop without a program it can start would otherwise show nothing at all:
            // the path lets the user open it some other way.
            self->platform.system.openURLAnswering(address, [note, shown, notOpened](bool opened) {
                if (!opened) {
                    note(notOpened, shown);
                }
            });
        }};
}

}  // namespace hearthmill
