/*
 * Decides from a response's own fields alone whether it is saved instead of shown.
 */
#include "web/ResponseToSave.h"

namespace hearthmill {

bool isResponseToSave(const platform::NavigationResponse& response) {
    return response.mainFrame && (response.attachment || (response.mimeType && !response.showable));
}

}  // namespace hearthmill
