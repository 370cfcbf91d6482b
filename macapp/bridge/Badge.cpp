// The application badge and the notifications this run delivered.
#include "app/AppDelegate.h"

namespace hearthmill {

void AppDelegate::clearBadgeAndNotifications() {
    // Notifications and the badge arrive with the page bridge; until then there is nothing to
    // clear.
}

}  // namespace hearthmill
