/*
 * Checks the rule that three requests may go within a second and a further one waits until the
 * oldest of the last three is a second old. Each case records its requests in order of time, then
 * asks when the next post may go.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bridge/NotificationRate.h"

namespace hearthmill::test {
namespace {

TEST(NotificationRateTest, LetsThreeRequestsOfAnySecondGoAsTheyComeAndNamesWhenTheNextMay) {
    const struct {
        const char* what;
        std::vector<double> requests;
        double askedAt;
        // The later of askedAt and the third last request plus 1: with 1.2, 1.3 and 1.4 last, 2.2.
        double nextPost;
    } cases[] = {
        {"nothing asked yet", {}, 5.0, 5.0},
        {"two asked", {0.0, 0.1}, 0.2, 0.2},
        {"three in the same instant", {0.0, 0.0, 0.0}, 0.0, 1.0},
        {"three within the second", {0.0, 0.4, 0.8}, 0.9, 1.0},
        {"the oldest is a second old", {0.0, 0.4, 0.8}, 1.0, 1.0},
        {"the oldest left the second long ago", {0.0, 0.4, 0.8}, 7.0, 7.0},
        {"the oldest of the last three counts", {0.0, 0.5, 1.2, 1.3, 1.4}, 1.5, 2.2},
        {"a steady flood keeps waiting", {0.0, 0.1, 0.2, 0.3, 0.4, 0.5}, 0.55, 1.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NotificationRate rate;
        for (double time : c.requests) {
            rate.recordRequest(time);
        }
        EXPECT_DOUBLE_EQ(rate.nextPostTime(c.askedAt), c.nextPost);
    }
}

}  // namespace
}  // namespace hearthmill::test
