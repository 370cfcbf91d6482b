/*
 * Checks the pure parts of an upload: the address built from server and file name, the request
 * that carries the file, and the reading of an answer. uploadStop returns nullopt when the chain
 * may go on to the next recording, and otherwise a reason that can be shown to the user. These
 * functions need no shell, queue or network, so tables of inputs and results are enough.
 */
#include "artisan/UploadRequest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace hearthmill::test {
namespace {

TEST(UploadRequestTest, AddressOfTheInboxWithTheNameAsTheOnlyQuery) {
    struct Case {
        const char* server;
        const char* fileName;
        const char* address;
    };
    // The server's path is kept with exactly one slash before inbox, while its own query and
    // fragment are dropped. In the name, characters with a meaning in a query must be escaped, or
    // the server would read a shorter or different name: & becomes %26, # becomes %23 and +
    // becomes %2B. Other scripts are escaped by UTF-8 byte, three for each Chinese character here.
    const Case cases[] = {
        {"http://roaster:8765", "a.alog", "http://roaster:8765/inbox/upload?name=a.alog"},
        {"http://roaster:8765/", "a.alog", "http://roaster:8765/inbox/upload?name=a.alog"},
        {"http://roaster/shop", "a.alog", "http://roaster/shop/inbox/upload?name=a.alog"},
        {"http://roaster/shop/", "a.alog", "http://roaster/shop/inbox/upload?name=a.alog"},
        {"http://roaster/?tab=roasts#top", "a.alog", "http://roaster/inbox/upload?name=a.alog"},
        {"http://roaster/", "my roast & more #2.alog",
         "http://roaster/inbox/upload?name=my%20roast%20%26%20more%20%232.alog"},
        {"http://roaster/", "a+b=c?.alog", "http://roaster/inbox/upload?name=a%2Bb%3Dc%3F.alog"},
        {"http://roaster/", "烘焙.alog",
         "http://roaster/inbox/upload?name=%E7%83%98%E7%84%99.alog"},
        {"http://[::1]:8000/", "a.alog", "http://[::1]:8000/inbox/upload?name=a.alog"},
    };
    for (const auto& c : cases) {
        auto server = Url::parse(c.server);
        // Ends the test on an address that does not parse, because the optional is dereferenced
        // next.
        ASSERT_TRUE(server) << c.server;
        EXPECT_EQ(uploadAddress(*server, c.fileName), c.address) << c.server << " " << c.fileName;
    }
}

TEST(UploadRequestTest, PostsTheFileWithTheContentTypeFirstThenTheCookie) {
    auto request = uploadRequest(*Url::parse("http://roaster:8765/"), "/r/x y.alog",
                                 {{"Cookie", "session=abc; theme=dark"}});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->url, "http://roaster:8765/inbox/upload?name=x%20y.alog");
    EXPECT_EQ(request->headers,
              (platform::HeaderFields{{"Content-Type", "application/octet-stream"},
                                      {"Cookie", "session=abc; theme=dark"}}));
    // The path stays as it is on disk, with its space, while the same name in the address has %20.
    // The file is passed by path and the in-memory body stays empty.
    EXPECT_EQ(request->bodyFile, "/r/x y.alog");
    EXPECT_TRUE(request->body.empty());
    EXPECT_EQ(request->timeoutSeconds, 60);
    // A redirection thus reaches uploadStop as a 302, which stops the chain.
    EXPECT_FALSE(request->followRedirects);
}

TEST(UploadRequestTest, AnswersThatStopTheChainSayWhy) {
    using Reason = UploadStop::Reason;
    struct Case {
        const char* name;
        std::optional<int> status;  // none: no answer
        double secondsTaken;
        std::optional<UploadStop> stop;
    };
    // A 400 lets the chain go on, since sending the same file again would not help; 401 and 403
    // ask for a new sign-in. Without a response the elapsed time decides: 58.9 s is a broken
    // connection, 59.9 s already counts as the 60 s time-out, which leaves room for a clock that
    // reads slightly short.
    const Case cases[] = {
        {"saved or known", 200, 0.1, std::nullopt},
        {"refused for good", 400, 0.1, std::nullopt},
        {"server error", 500, 0.1, UploadStop{Reason::answered, 500}},
        {"unavailable", 503, 0.1, UploadStop{Reason::answered, 503}},
        {"not found", 404, 0.1, UploadStop{Reason::answered, 404}},
        {"a redirection", 302, 0.1, UploadStop{Reason::answered, 302}},
        {"session unknown", 401, 0.1, UploadStop{Reason::signInAgain, 401}},
        {"session refused", 403, 0.1, UploadStop{Reason::signInAgain, 403}},
        {"refused or cut", std::nullopt, 0.1, UploadStop{Reason::noAnswer}},
        {"cut after 58 s", std::nullopt, 58.9, UploadStop{Reason::noAnswer}},
        {"the time-out", std::nullopt, 59.9, UploadStop{Reason::timedOut}},
        {"long after", std::nullopt, 75, UploadStop{Reason::timedOut}},
    };
    for (const auto& c : cases) {
        std::optional<platform::HttpResponse> response;
        if (c.status) {
            response = platform::HttpResponse{.status = *c.status};
        }
        EXPECT_EQ(uploadStop(response, c.secondsTaken), c.stop) << c.name;
    }
}

}  // namespace
}  // namespace hearthmill::test
