#include <gtest/gtest.h>

#include <optional>

#include "server/ProbeGrid.h"

namespace hearthmill {
namespace {

TEST(ProbeGridTest, PausesAfterEachProbe) {
    struct Case {
        int attempt;
        std::optional<double> pause;
    };
    const Case cases[] = {
        {0, 0.01},  {1, 0.01},  {2, 0.02},          {3, 0.02},          {4, 0.02},
        {5, 0.02},  {6, 0.05},  {7, 0.05},          {8, 0.05},          {9, 0.25},
        {10, 0.25}, {67, 0.25}, {68, std::nullopt}, {69, std::nullopt}, {-1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attempt);
        auto pause = pauseAfterProbe(c.attempt);
        ASSERT_EQ(pause.has_value(), c.pause.has_value());
        if (pause) {
            EXPECT_DOUBLE_EQ(*pause, *c.pause);
        }
    }
}

// The moments a server that refuses at once is probed at, counted from the launch: at once,
// densely, then every 0.25 s, the last one 15 s after the launch as with a steady 0.25 s.
TEST(ProbeGridTest, ProbesComeAtTheGridsMomentsAndTheLastAt15Seconds) {
    std::vector<double> moments = {0.0};
    for (int attempt = 0; auto pause = pauseAfterProbe(attempt); ++attempt) {
        moments.push_back(moments.back() + *pause);
    }
    ASSERT_EQ(moments.size(), std::size_t(lastProbe + 1));
    const double dense[] = {0, 0.01, 0.02, 0.04, 0.06, 0.08, 0.10, 0.15, 0.20, 0.25, 0.5};
    for (std::size_t i = 0; i < std::size(dense); ++i) {
        EXPECT_NEAR(moments[i], dense[i], 1e-9) << "probe " << i;
    }
    EXPECT_NEAR(moments.back(), 15.0, 1e-9);
}

}  // namespace
}  // namespace hearthmill
