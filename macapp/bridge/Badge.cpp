// The application badge and the notifications this run delivered.
#include "app/AppDelegate.h"

namespace hearthmill {

void AppDelegate::clearBadgeAndNotifications() {
    platform.notifications.setBadgeLabel(std::nullopt);
    // Only what the window now shows anyway: a notice of recordings that still wait for their
    // server tells of something the user has not dealt with, and stays until they are sent.
    for (const auto& identifier : notificationsTakenBackOnReturn) {
        platform.notifications.remove(identifier);
    }
    notificationsTakenBackOnReturn.clear();
    // The user is back: a notification still waiting for the rate has nothing more to say.
    if (notificationWork) {
        notificationWork->cancel();
        notificationWork.reset();
    }
    waitingNotification.reset();
}

}  // namespace hearthmill
