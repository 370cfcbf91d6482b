#pragma once

#include <string>

namespace hearthmill::gtk {

// Makes the icon named after the application id every window's icon (the About dialog's logo
// takes it by the same name). The icon theme's comes first; where the theme has none (the
// bundle run without being installed), the bundle's resource folder stands in: an icon file
// named after the id for the logo, and the pictures of window-icons/ for the windows.
void useApplicationIcon(const std::string& iconName, const std::string& resourceFolder);

}  // namespace hearthmill::gtk
