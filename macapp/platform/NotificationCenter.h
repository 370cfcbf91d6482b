#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace hearthmill::platform {

enum class NotificationAuthorization { notDetermined, denied, authorized };

// What a notification service is given at most, in characters: more is not read by anyone and
// only costs time on the way.
constexpr std::size_t maxTitleCharacters = 200;
constexpr std::size_t maxBodyCharacters = 1000;

struct NotificationContent {
    std::string title;
    std::string body;
    // The desktop's default notification sound.
    bool defaultSound = true;
};

// The desktop's notification service and the number on the application's launcher icon.
class NotificationCenter {
  public:
    virtual ~NotificationCenter() = default;
    // Asks the user, where the desktop asks, for alerts, sounds and the badge.
    virtual void requestAuthorization() = 0;
    // The answer may come on another thread; it must touch no state of the shell.
    virtual void getAuthorization(std::function<void(NotificationAuthorization)> done) = 0;
    // Delivered at once. The identifier of an earlier notification of this run replaces that
    // one; a new identifier never replaces anything. Titles longer than maxTitleCharacters and
    // texts longer than maxBodyCharacters are clipped, and the texts are shown as written.
    virtual void add(const std::string& identifier, const NotificationContent& content) = 0;
    // Takes back every notification this run delivered.
    virtual void removeAllDelivered() = 0;
    // Takes back the one delivered under this identifier, if it is still shown; one still on
    // its way is taken back when it arrives.
    virtual void remove(const std::string& identifier) = 0;
    // Called on the main thread with the identifier of the notification this run delivered that
    // the user clicked (its default action); replaces the callback set before.
    virtual void setActivationHandler(
        std::function<void(const std::string& identifier)> activated) = 0;
    // The text on the launcher icon; none removes it.
    virtual void setBadgeLabel(const std::optional<std::string>& label) = 0;
};

}  // namespace hearthmill::platform
