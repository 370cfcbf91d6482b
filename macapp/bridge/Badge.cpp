// The application badge and the notifications this run delivered.
#include "app/AppDelegate.h"

namespace hearthmill {

void AppDelegate::clearBadgeAndNotifications() {
    platform.notifications.setBadgeLabel(std::nullopt);
    platform.notifications.removeAllDelivered();
    // The user is back: a notification still waiting for the rate has nothing more to say.
    if (notificationWork) {
        notificationWork->cancel();
        notificationWork.reset();
    }
    waitingNotification.reset();
}

}  // namespace hearthmill
