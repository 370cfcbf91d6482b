/*
 * Pins the steps of uploadRetryDelay: 30 s for a count of zero or below, then 60, 120 and 300 s,
 * and 600 s however many stops came before.
 */
#include "artisan/UploadRetry.h"

#include <gtest/gtest.h>

namespace hearthmill::test {
namespace {

TEST(UploadRetryTest, TriesAgainSoonThenEveryTenMinutes) {
    struct Case {
        int earlierStops;
        double delay;
    };
    const Case cases[] = {{-1, 30}, {0, 30},  {1, 60},  {2, 120},
                          {3, 300}, {4, 600}, {5, 600}, {1000, 600}};
    for (const auto& c : cases) {
        EXPECT_EQ(uploadRetryDelay(c.earlierStops), c.delay) << c.earlierStops;
    }
}

}  // namespace
}  // namespace hearthmill::test
