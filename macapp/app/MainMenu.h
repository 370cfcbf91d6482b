#pragma once

#include <string>
#include <vector>

#include "platform/Menu.h"

namespace hearthmill {

class AppDelegate;

// The menu bar as the platform installs it, in the chosen language.
std::vector<platform::MenuOptions> mainMenu(AppDelegate& delegate);

// "Connect to Server…" in the chosen language, before any host is added.
std::string serverItemBaseTitle();

}  // namespace hearthmill
