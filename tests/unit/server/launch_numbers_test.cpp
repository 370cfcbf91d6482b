/*
 * Checks how LaunchNumbers numbers launches and tells an end that was asked for from one that was
 * not. A launch takes the next number, a stop marks the launch that is current at that moment, and
 * an exit notice is judged by the number it carries. Notices can arrive after a newer launch has
 * begun, so the mark has to belong to a number and not to the object as a whole.
 */
#include <gtest/gtest.h>

#include <vector>

#include "server/LaunchNumbers.h"

namespace hearthmill {
namespace {

// One step on the numbers: a new launch, a stop of the current one, or the exit notice of a
// launch's child with whether it is to be reported.
struct Step {
    enum { launch, stop, exit } what;
    // For a launch, the number begin must return, counting from 1; for an exit, the launch whose
    // child has ended. A stop ignores it, as it acts on whichever launch is current.
    std::uint64_t number = 0;
    bool reported = false;
};

TEST(LaunchNumbersTest, OnlyTheExitOfAChildNobodyAskedToEndIsReported) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"an end nobody asked for", {{Step::launch, 1}, {Step::exit, 1, true}}},
        {"an end a stop asked for", {{Step::launch, 1}, {Step::stop}, {Step::exit, 1, false}}},
        {"the stopped child's notice after the next launch, then the next child's own end",
         {{Step::launch, 1},
          {Step::stop},
          {Step::launch, 2},
          {Step::exit, 1, false},
          {Step::exit, 2, true}}},
        {"a stop reaches only the current launch",
         {{Step::launch, 1},
          {Step::launch, 2},
          {Step::stop},
          {Step::exit, 1, true},
          {Step::exit, 2, false}}},
        {"a stop before any launch marks nothing",
         {{Step::stop}, {Step::launch, 1}, {Step::exit, 1, true}}},
        {"each launch of a switch back and forth stopped in turn",
         {{Step::launch, 1},
          {Step::stop},
          {Step::exit, 1, false},
          {Step::launch, 2},
          {Step::stop},
          {Step::exit, 2, false},
          {Step::launch, 3},
          {Step::exit, 3, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One object takes all steps of a case in order, since earlier stops decide the answers to
        // later exits. With launches 1 and 2 followed by a stop, only 2 is marked, so the exit of
        // 1 is still reported.
        LaunchNumbers numbers;
        for (const auto& step : c.steps) {
            switch (step.what) {
                case Step::launch:
                    EXPECT_EQ(numbers.begin(), step.number);
                    break;
                case Step::stop:
                    numbers.stopCurrent();
                    break;
                case Step::exit:
                    EXPECT_EQ(numbers.exitIsUnasked(step.number), step.reported)
                        << "exit of launch " << step.number;
                    break;
            }
        }
    }
}

TEST(LaunchNumbersTest, OnlyTheLatestLaunchIsCurrent) {
    LaunchNumbers numbers;
    // 0 stands for no launch yet and cannot clash with a real one, as the first begin returns 1.
    EXPECT_EQ(numbers.current(), 0u);
    EXPECT_FALSE(numbers.isCurrent(1));
    auto first = numbers.begin();
    EXPECT_TRUE(numbers.isCurrent(first));
    numbers.stopCurrent();
    EXPECT_TRUE(numbers.isCurrent(first)) << "a stop leaves it current until the next launch";
    auto second = numbers.begin();
    EXPECT_NE(first, second);
    EXPECT_FALSE(numbers.isCurrent(first));
    EXPECT_TRUE(numbers.isCurrent(second));
    EXPECT_EQ(numbers.current(), second);
}

}  // namespace
}  // namespace hearthmill
