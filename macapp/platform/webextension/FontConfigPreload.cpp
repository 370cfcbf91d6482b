/*
 * Initialises fontconfig on a new thread, which the caller must join or detach.
 */
#include "platform/webextension/FontConfigPreload.h"

#include <fontconfig/fontconfig.h>

namespace hearthmill::webextension {

std::thread startLoadingFontConfiguration() {
    return std::thread([] { FcInit(); });
}

}  // namespace hearthmill::webextension
