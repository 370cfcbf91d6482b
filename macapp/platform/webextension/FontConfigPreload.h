#pragma once

#include <thread>

namespace hearthmill::webextension {

// Starts loading the process's font configuration (fontconfig's current one, as FONTCONFIG_FILE
// names it) on a thread of its own. The engine loads it at its first font request, on the web
// process's main thread just before the page is created; begun as the extension starts, it is
// ready by then. Should the engine ask while it is still loading, fontconfig keeps the first
// configuration installed and frees the other, so the page sees one either way.
std::thread startLoadingFontConfiguration();

}  // namespace hearthmill::webextension
