#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "web/PageDialogLimit.h"

namespace hearthmill::test {
namespace {

// One thing that happens to a page load's dialogs: a dialog opens, the dialog opened as
// number `dialog` (from 0) ends, with or without the user turning the rest off, time passes, or
// the next page load starts.
struct Step {
    enum Kind { open, end, endTurningOff, wait, newPageLoad } kind;
    double value = 0;
};

TEST(PageDialogLimitTest, ADialogBesideAnOpenOneOrSoonAfterTheLastIsPartOfASeries) {
    using enum Step::Kind;
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool successive;
        bool blocked;
    } cases[] = {
        {"no dialog yet", {}, false, false},
        {"one open", {{open}}, true, false},
        {"one ended just now", {{open}, {end, 0}}, true, false},
        {"one ended a little under the limit ago", {{open}, {end, 0}, {wait, 2.9}}, true, false},
        {"one ended three seconds ago", {{open}, {end, 0}, {wait, 3}}, false, false},
        {"another still open", {{open}, {open}, {end, 0}, {wait, 10}}, true, false},
        {"the user turned them off", {{open}, {endTurningOff, 0}}, true, true},
        {"turned off stays off", {{open}, {endTurningOff, 0}, {wait, 100}}, false, true},
        {"the next page load starts afresh",
         {{open}, {endTurningOff, 0}, {newPageLoad}},
         false,
         false},
        {"one open of the earlier page load", {{open}, {newPageLoad}}, false, false},
        {"a box of the earlier page load turns nothing off",
         {{open}, {newPageLoad}, {endTurningOff, 0}},
         false,
         false},
        {"a box of the earlier page load ends beside an open one",
         {{open}, {newPageLoad}, {open}, {end, 0}, {wait, 5}},
         true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageDialogLimit limit;
        double now = 0;
        std::vector<std::uint64_t> loads;
        for (const auto& step : c.steps) {
            switch (step.kind) {
                case open:
                    loads.push_back(limit.opened());
                    break;
                case end:
                case endTurningOff:
                    limit.ended(loads.at(std::size_t(step.value)), now, step.kind == endTurningOff);
                    break;
                case wait:
                    now += step.value;
                    break;
                case newPageLoad:
                    limit.newPageLoad();
                    break;
            }
        }
        EXPECT_EQ(limit.successive(now), c.successive);
        EXPECT_EQ(limit.blocked(), c.blocked);
    }
}

}  // namespace
}  // namespace hearthmill::test
