/*
 * Feeds CrashLoop a series of end times in seconds and compares its answer to each. A new counter
 * is made per case, because it remembers earlier ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "web/CrashLoop.h"

namespace hearthmill::test {
namespace {

TEST(CrashLoopTest, TheThirdEndWithinAMinuteIsALoopAndTheCountThenStartsAgain) {
    // The minute excludes its far end: 0, 10, 59.9 is a loop, but at 60 the first end no longer
    // counts. A reported loop clears the count, so of 0, 25, 50, 75, 100 only the 50 is one.
    const struct {
        const char* name;
        std::vector<double> ends;
        std::vector<bool> loops;
    } cases[] = {
        {"once", {0}, {false}},
        {"twice", {0, 10}, {false, false}},
        {"three times at once", {5, 5, 5}, {false, false, true}},
        {"three times within a minute", {0, 10, 59.9}, {false, false, true}},
        {"the first a minute before the third", {0, 10, 60}, {false, false, false}},
        {"three times over a minute", {0, 30, 60}, {false, false, false}},
        {"three within a minute after a quiet one", {0, 61, 62, 63}, {false, false, false, true}},
        {"after a loop, three more", {0, 0, 0, 1, 1, 1}, {false, false, true, false, false, true}},
        {"a steady crash every 25 seconds",
         {0, 25, 50, 75, 100},
         {false, false, true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CrashLoop crashes;
        std::vector<bool> loops;
        for (double end : c.ends) {
            loops.push_back(crashes.countEnd(end));
        }
        EXPECT_EQ(loops, c.loops);
    }
}

}  // namespace
}  // namespace hearthmill::test
