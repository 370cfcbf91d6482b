/*
 * Checks which page addresses showsOverview accepts: the path must be the root, and the first tab
 * parameter decides after percent-decoding, so "over%76iew" counts.
 */
#include "artisan/OverviewPage.h"

#include <gtest/gtest.h>

namespace hearthmill::test {
namespace {

TEST(OverviewPageTest, OnlyTheRootPageOnTheOverviewTabCounts) {
    struct Case {
        const char* url;
        bool overview;
    };
    // A bare "?tab" is treated like no tab at all, but "?tab=" has an empty value and is refused.
    // With two tab parameters the later one has no say.
    const Case cases[] = {
        {"http://roaster:8765/", true},
        {"http://roaster:8765/?tab=overview", true},
        {"http://roaster:8765/?tab=over%76iew", true},
        {"http://roaster:8765/?x=1&tab=overview&tab=roasts", true},
        {"http://roaster:8765/?tab", true},
        {"http://roaster:8765/#top", true},
        {"http://roaster:8765/?tab=roasts", false},
        {"http://roaster:8765/?tab=roasts&tab=overview", false},
        {"http://roaster:8765/?tab=", false},
        {"http://roaster:8765/roasts", false},
        {"http://roaster:8765/roasts/", false},
        {"http://roaster:8765/roasts?tab=overview", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(showsOverview(c.url), c.overview) << c.url;
    }
}

}  // namespace
}  // namespace hearthmill::test
