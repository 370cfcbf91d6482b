/*
 * Feeds HandOverGate a series of gesture numbers and compares which actions it admits, with a new
 * gate per case because it remembers what it has seen.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "web/HandOverGate.h"

namespace hearthmill::test {
namespace {

using Gestures = std::vector<std::optional<std::uint64_t>>;

TEST(HandOverGateTest, EachGestureAdmitsOneActionAndNoEarlierGestureAdmitsAnyMore) {
    // A number is admitted when it is higher than those admitted before, counting from 0. After 1
    // and 2, a late 1 is refused, and so is a repeated 4. An action without a gesture is refused
    // and leaves the mark where it was.
    const struct {
        const char* name;
        Gestures gestures;
        std::vector<bool> admitted;
    } cases[] = {
        {"a script", {std::nullopt, std::nullopt}, {false, false}},
        {"one click", {1}, {true}},
        {"one click, many windows", {4, 4, 4}, {true, false, false}},
        {"clicks in turn", {1, 2, 3}, {true, true, true}},
        {"a late action of an earlier click", {1, 2, 1}, {true, true, false}},
        {"an earlier click that handed nothing over", {2, 1}, {true, false}},
        {"script between clicks", {1, std::nullopt, 2}, {true, false, true}},
        {"gesture zero is no gesture", {0}, {false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandOverGate gate;
        std::vector<bool> admitted;
        for (auto gesture : c.gestures) {
            admitted.push_back(gate.admit(gesture));
        }
        EXPECT_EQ(admitted, c.admitted);
    }
}

}  // namespace
}  // namespace hearthmill::test
