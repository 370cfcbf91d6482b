#pragma once

#include "platform/WebView.h"

namespace hearthmill {

// Whether a response is a file to save rather than a page to show: the main frame's document
// when it asks to be saved (an attachment) or has a type the view cannot show. A response of
// no type is shown, as the engine guesses one.
bool isResponseToSave(const platform::NavigationResponse& response);

}  // namespace hearthmill
