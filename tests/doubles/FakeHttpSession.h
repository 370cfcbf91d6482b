#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "doubles/EventLog.h"
#include "doubles/FakeMainQueue.h"
#include "platform/HttpSession.h"

namespace hearthmill::test {

// What the fake server makes of one request: a response or none (a transport error), delivered
// after a virtual delay.
struct FakeHttpAnswer {
    std::optional<platform::HttpResponse> response;
    double delaySeconds = 0;

    static FakeHttpAnswer status(int code, double delaySeconds = 0) {
        return {platform::HttpResponse{.status = code}, delaySeconds};
    }
    static FakeHttpAnswer none(double delaySeconds = 0) { return {std::nullopt, delaySeconds}; }
};

// Records requests and answers them through the responder, always through the main queue and
// never before send returns. Without a responder every request fails at once. Logs
// "http <method> <url>".
class FakeHttpSession final : public platform::HttpSession {
  public:
    FakeHttpSession(EventLog& log, FakeMainQueue& queue) : log_(log), queue_(queue) {}

    void send(const platform::HttpRequest& request,
              std::function<void(std::optional<platform::HttpResponse>)> completion) override;

    std::function<FakeHttpAnswer(const platform::HttpRequest&)> responder;
    std::vector<platform::HttpRequest> requests;

  private:
    EventLog& log_;
    FakeMainQueue& queue_;
};

}  // namespace hearthmill::test
