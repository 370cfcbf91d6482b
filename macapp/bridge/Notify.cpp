// Desktop notifications and the launcher badge that pages ask for while the user is away.
#include <glib.h>

#include <algorithm>
#include <cctype>
#include <climits>

#include "app/AppDelegate.h"
#include "app/Texts.h"
#include "bridge/NotificationText.h"

namespace hearthmill {

namespace {

using nlohmann::json;

bool isTrue(const json& request, const char* key) {
    auto found = request.find(key);
    return found != request.end() && found->is_boolean() && found->get<bool>();
}

const std::string* text(const json& request, const char* key) {
    auto found = request.find(key);
    return found != request.end() && found->is_string() ? &found->get_ref<const std::string&>()
                                                        : nullptr;
}

// A whole number; a fraction, a boolean or a text is none.
std::optional<long long> wholeNumber(const json& request, const char* key) {
    auto found = request.find(key);
    if (found == request.end()) {
        return std::nullopt;
    }
    if (found->is_number_integer()) {
        if (found->is_number_unsigned()) {
            auto value = found->get<unsigned long long>();
            return static_cast<long long>(
                std::min<unsigned long long>(value, static_cast<unsigned long long>(LLONG_MAX)));
        }
        return found->get<long long>();
    }
    return std::nullopt;
}

std::string newIdentifier() {
    g_autofree char* uuid = g_uuid_string_random();
    std::string identifier(uuid);
    std::transform(identifier.begin(), identifier.end(), identifier.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return identifier;
}

}  // namespace

void AppDelegate::notify(const nlohmann::json& request) {
    auto& center = platform.notifications;
    if (isTrue(request, "ask")) {
        center.requestAuthorization();
        return;
    }
    if (isTrue(request, "clear")) {
        center.setBadgeLabel(std::nullopt);
        return;
    }
    // While the user works in the window nothing is posted and the badge stays as it is.
    if (window && window->isActive() && !window->isMinimized()) {
        return;
    }
    if (auto badge = wholeNumber(request, "badge"); badge && *badge > 0) {
        center.setBadgeLabel(std::to_string(*badge));
    }
    const std::string* title = text(request, "title");
    const std::string* body = text(request, "body");
    platform::NotificationContent content{
        .title = title ? notificationText(*title, platform::maxTitleCharacters) : appName,
        .body = body ? notificationText(*body, platform::maxBodyCharacters) : std::string(),
        .defaultSound = true};
    double now = platform.mainQueue.now();
    bool withinRate = !notificationWork && notificationRate.nextPostTime(now) <= now;
    notificationRate.recordRequest(now);
    if (withinRate) {
        lastNotification = newIdentifier();
        notificationsTakenBackOnReturn.insert(lastNotification);
        postNotification(lastNotification, std::move(content));
        return;
    }
    // Beyond the rate only the latest text is kept; it replaces the page's last notification
    // when the rate allows, and then again at most once a second while the page keeps asking.
    waitingNotification = std::move(content);
    if (!notificationWork) {
        std::weak_ptr<AppDelegate> weak = weak_from_this();
        notificationWork =
            platform.mainQueue.asyncAfter(notificationRate.nextPostTime(now) - now, [weak] {
                if (auto self = weak.lock()) {
                    self->postWaitingNotification();
                }
            });
    }
}

void AppDelegate::postWaitingNotification() {
    notificationWork.reset();
    if (!waitingNotification) {
        return;
    }
    platform::NotificationContent content = std::move(*waitingNotification);
    waitingNotification.reset();
    // It may replace one that a return to the window took back already.
    notificationsTakenBackOnReturn.insert(lastNotification);
    postNotification(lastNotification, std::move(content));
}

void AppDelegate::postNotification(const std::string& identifier,
                                   platform::NotificationContent content,
                                   std::function<void()> clicked) {
    auto& center = platform.notifications;
    // Only the shell's own notifications do something else, and they are few.
    if (clicked) {
        notificationClicks[identifier] = std::move(clicked);
    } else {
        notificationClicks.erase(identifier);
    }
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    center.setActivationHandler([weak](const std::string& clickedIdentifier) {
        if (auto self = weak.lock()) {
            self->notificationClicked(clickedIdentifier);
        }
    });
    // The answer comes later: it uses only what it holds.
    center.getAuthorization([&center, identifier, content = std::move(content)](
                                platform::NotificationAuthorization state) {
        if (state == platform::NotificationAuthorization::authorized) {
            center.add(identifier, content);
        }
    });
}

void AppDelegate::notificationClicked(const std::string& identifier) {
    auto found = notificationClicks.find(identifier);
    if (found != notificationClicks.end()) {
        // A copy: the action may post another notification.
        auto clicked = found->second;
        clicked();
        return;
    }
    // A click on one of them brings the window back, which clears the badge as any return to
    // the window does.
    if (window) {
        window->present();
    }
}

}  // namespace hearthmill
