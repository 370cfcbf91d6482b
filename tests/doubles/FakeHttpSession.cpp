/*
 * Records and logs each request, asks the responder for its answer, and queues the completion
 * after the answer's delay.
 */
#include "doubles/FakeHttpSession.h"

namespace hearthmill::test {

void FakeHttpSession::send(const platform::HttpRequest& request,
                           std::function<void(std::optional<platform::HttpResponse>)> completion) {
    requests.push_back(request);
    log_.record("http " + request.method + " " + request.url);
    // The responder runs inside send, so the answer reflects the test's state at sending, not at
    // delivery.
    FakeHttpAnswer answer = responder ? responder(request) : FakeHttpAnswer::none();
    queue_.asyncAfter(answer.delaySeconds, [completion = std::move(completion),
                                            response = answer.response] { completion(response); });
}

}  // namespace hearthmill::test
