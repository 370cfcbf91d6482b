#pragma once

#include <string>
#include <vector>

#include "platform/Menu.h"

namespace hearthmill {

// "Connect to Server…" in the chosen language, before any host is added.
std::string serverItemBaseTitle();

}  // namespace hearthmill
