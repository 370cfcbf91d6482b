#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "doubles/EventLog.h"
#include "doubles/FakeNavigationAction.h"
#include "platform/WebView.h"

namespace hearthmill::test {

// A stand-in a FakeWebView made: its decider, and whether it is still open.
struct FakeStandIn {
    platform::StandInDecider decide;
    bool open = true;

    // A navigation of the stand-in as its page would start it (no gesture of its own).
    platform::NavigationPolicy navigate(const std::optional<std::string>& url) {
        platform::StandInDecider copy = decide;
        return copy(FakeNavigationAction(url));
    }
};

// A web view that records what it was asked to load and do. Logs "webView.loadHTML",
// "webView.load <url>", "webView.loadAction <url>", "webView.reload", "webView.goBack",
// "webView.goForward", "webView.standIn" and "standIn.closed".
class FakeWebView final : public platform::WebView {
  public:
    FakeWebView(EventLog& log, platform::WebViewConfiguration configuration)
        : configuration(std::move(configuration)), log_(log) {}

    void setDelegates(const platform::WebViewDelegates& newDelegates) override {
        delegates = newDelegates;
    }
    void setAllowsBackForwardNavigationGestures(bool allowed) override {
        backForwardGestures = allowed;
    }
    void loadHTMLString(const std::string& html) override {
        htmlLoads.push_back(html);
        currentURL_ = "about:blank";
        log_.record("webView.loadHTML");
    }
    void load(const std::string& url, double timeoutSeconds) override {
        urlLoads.emplace_back(url, timeoutSeconds);
        currentURL_ = url;
        log_.record("webView.load " + url);
    }
    void load(const platform::NavigationAction& action) override {
        actionLoads.push_back(action.url());
        log_.record("webView.loadAction " + action.url().value_or(""));
    }
    void reload() override {
        ++reloadCount;
        log_.record("webView.reload");
    }
    void goBack() override {
        ++backCount;
        log_.record("webView.goBack");
    }
    void goForward() override {
        ++forwardCount;
        log_.record("webView.goForward");
    }
    double pageZoom() const override { return zoom; }
    void setPageZoom(double newZoom) override { zoom = newZoom; }
    std::string url() const override { return currentURL_; }
    platform::CookieStore* cookieStore() override { return cookies; }
    std::unique_ptr<platform::StandInView> makeStandIn(platform::StandInDecider decide) override {
        standIns.push_back(std::make_shared<FakeStandIn>(FakeStandIn{std::move(decide)}));
        log_.record("webView.standIn");
        return std::make_unique<Closing>(standIns.back(), log_);
    }
    void evaluateJavaScript(const std::string& script, std::uint64_t frameId) override {
        scripts.emplace_back(script, frameId);
        log_.record("webView.evaluate " + std::to_string(frameId) + " " + script);
    }

    platform::WebViewConfiguration configuration;
    platform::WebViewDelegates delegates;
    bool backForwardGestures = false;
    std::vector<std::string> htmlLoads;
    // Each load of an address with its time-out.
    std::vector<std::pair<std::string, double>> urlLoads;
    std::vector<std::optional<std::string>> actionLoads;
    int reloadCount = 0;
    int backCount = 0;
    int forwardCount = 0;
    platform::CookieStore* cookies = nullptr;
    double zoom = 1.0;
    // Each script run with the frame it ran in.
    std::vector<std::pair<std::string, std::uint64_t>> scripts;
    // Every stand-in made, in order.
    std::vector<std::shared_ptr<FakeStandIn>> standIns;

  private:
    // What the shell holds: closing it closes the stand-in.
    struct Closing final : platform::StandInView {
        Closing(std::shared_ptr<FakeStandIn> standIn, EventLog& log)
            : standIn(std::move(standIn)), log(log) {}
        ~Closing() override {
            standIn->open = false;
            log.record("standIn.closed");
        }
        std::shared_ptr<FakeStandIn> standIn;
        EventLog& log;
    };

    std::string currentURL_;
    EventLog& log_;
};

}  // namespace hearthmill::test
