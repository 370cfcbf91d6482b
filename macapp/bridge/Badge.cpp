// The application badge and the notifications this run delivered.
#include "app/AppDelegate.h"

namespace hearthmill {

void AppDelegate::clearBadgeAndNotifications() {
    platform.notifications.setBadgeLabel(std::nullopt);
    platform.notifications.removeAllDelivered();
}

}  // namespace hearthmill
