// The stand-in for a new window that a page of the server opened without an address.
#include "app/AppDelegate.h"

namespace hearthmill {

namespace {

// How long a stand-in waits for its address.
constexpr double standInSeconds = 10;

// A stand-in's navigation as the user's: the gesture is the one of the click that opened it.
class OpenedByGesture final : public platform::NavigationAction {
  public:
    OpenedByGesture(const platform::NavigationAction& action, std::optional<std::uint64_t> gesture)
        : action_(action), gesture_(gesture) {}
    std::optional<std::string> url() const override { return action_.url(); }
    std::optional<std::uint64_t> userGesture() const override { return gesture_; }

  private:
    const platform::NavigationAction& action_;
    std::optional<std::uint64_t> gesture_;
};

}  // namespace

platform::StandInView* AppDelegate::openStandIn(platform::WebView& asking,
                                                const platform::NavigationAction& action) {
    auto page = Url::parse(asking.url());
    if (!page || !isServerAddress(*page)) {
        return nullptr;
    }
    // The newest request is the one the user just made; an older stand-in that never got its
    // address would otherwise leave this click dead for the rest of its wait.
    closeStandIn();
    std::uint64_t number = ++standInsOpened;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    auto view = asking.makeStandIn([weak, number](const platform::NavigationAction& navigation) {
        auto self = weak.lock();
        return self ? self->standInNavigation(number, navigation)
                    : platform::NavigationPolicy::cancel;
    });
    if (!view) {
        return nullptr;
    }
    auto deadline = platform.mainQueue.asyncAfter(standInSeconds, [weak, number] {
        auto self = weak.lock();
        if (self && self->standIn && self->standIn->number == number) {
            self->standIn->deadline.reset();
            self->closeStandIn();
        }
    });
    standIn = StandIn{.number = number,
                      .view = std::move(view),
                      .gesture = action.userGesture(),
                      .deadline = std::move(deadline)};
    return standIn->view.get();
}

platform::NavigationPolicy AppDelegate::standInNavigation(
    std::uint64_t number, const platform::NavigationAction& action) {
    if (!standIn || standIn->number != number) {
        return platform::NavigationPolicy::cancel;
    }
    auto text = action.url();
    // The empty document a new window starts with is not its address yet.
    if (text && *text == "about:blank") {
        return platform::NavigationPolicy::allow;
    }
    auto gesture = standIn->gesture;
    closeStandIn();
    auto url = text ? Url::parse(*text) : std::nullopt;
    if (url && isServerAddress(*url)) {
        if (webView) {
            webView->load(action);
        }
    } else if (url) {
        handOver(*url, OpenedByGesture(action, gesture));
    }
    return platform::NavigationPolicy::cancel;
}

void AppDelegate::closeStandIn() {
    if (!standIn) {
        return;
    }
    if (standIn->deadline) {
        standIn->deadline->cancel();
    }
    standIn.reset();
}

}  // namespace hearthmill
