/*
 * Checks the arithmetic and the ordering behind window frame restoring. fitFrame squeezes a frame
 * into the visible area, frameToKeep picks the origin worth saving, and FrameRestore decides when
 * a saved frame is set again and when the current one may be saved. The last is a small state
 * machine, so its test replays event lists and compares what the window would be told.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/FrameRestore.h"
#include "app/FrameText.h"

namespace hearthmill {
namespace {

using platform::Rect;

TEST(FitFrameTest, ShrinksAndPushesInsideTheVisibleArea) {
    // The area spans y from 40 to 900 and x from 0 to 1440. Larger y is higher on the screen here,
    // so a frame's y is its bottom edge.
    const Rect visible{0, 40, 1440, 860};
    struct Case {
        const char* name;
        Rect frame;
        Rect fitted;
    };
    // Size is cut first, then the origin moves. Past the top: 500 + 600 = 1100 exceeds 900, so y
    // becomes 900 - 600 = 300. Too wide and to the right: width 1600 becomes 1440, which leaves 0
    // as the sole x that fits.
    const Case cases[] = {
        {"larger than the screen", {200, 100, 2560, 1400}, {0, 40, 1440, 860}},
        {"hangs past the left edge", {-300, 100, 800, 600}, {0, 100, 800, 600}},
        {"hangs past the top", {100, 500, 800, 600}, {100, 300, 800, 600}},
        {"hangs below the bottom", {100, 0, 800, 600}, {100, 40, 800, 600}},
        {"too wide and off to the right", {1000, 100, 1600, 600}, {0, 100, 1440, 600}},
        {"inside", {100, 100, 800, 600}, {100, 100, 800, 600}},
        {"exactly the visible area", visible, visible},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitFrame(c.frame, visible), c.fitted);
    }
}

TEST(FrameToKeepTest, KeepsTheOldOriginWhereTheWindowCannotPlaceItself) {
    struct Case {
        const char* name;
        bool canPlaceItself;
        std::optional<Rect> kept;
        Rect expected;
    };
    const Rect settled{0, 0, 1000, 700};
    // In the second row the size 1000 by 700 comes from the settled frame and the origin 40, 30
    // from the kept one, because the settled origin 0, 0 tells nothing about where the compositor
    // put the window.
    const Case cases[] = {
        {"placing itself: the frame as it settled", true, Rect{40, 30, 900, 600}, settled},
        {"placed by the compositor: the origin kept before",
         false,
         Rect{40, 30, 900, 600},
         {40, 30, 1000, 700}},
        {"placed by the compositor, nothing kept before", false, std::nullopt, settled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frameToKeep(settled, c.kept, c.canPlaceItself), c.expected);
    }
}

// Each event in turn: "known" (the window manager told its frame), "known maximised", or
// "settled"; each gives what the window is told: "set X Y W H", "center", "save", or "-".
std::vector<std::string> outcomes(FrameRestore restore, const std::vector<std::string>& events) {
    std::vector<std::string> told;
    for (const auto& event : events) {
        if (event == "settled") {
            told.push_back(restore.windowSettled() ? "save" : "-");
            continue;
        }
        // The answer has two levels: no placement means leave the window alone, while a placement
        // without a frame means centre it.
        auto placement = restore.frameIsKnown(event == "known maximised");
        if (!placement) {
            told.push_back("-");
        } else if (placement->frame) {
            told.push_back("set " + frameText(*placement->frame));
        } else {
            told.push_back("center");
        }
    }
    return told;
}

TEST(FrameRestoreTest, TheRestoredFrameComesBackUnderTheWindowManagersFrameBeforeAnySave) {
    using Texts = std::vector<std::string>;
    const Rect saved{100, 80, 900, 600};
    struct Case {
        const char* name;
        FrameRestore restore;
        Texts events;
        Texts told;
    };
    // FrameRestore() has nothing pending, whereas FrameRestore(std::nullopt) has a centring
    // pending. While something is pending, a settled event is not saved. In the second row the
    // first "settled" gives "-", "known" sets the frame, the next "settled" saves and ends the
    // restoring, and the later "known" gives "-".
    const Case cases[] = {
        {"nothing to restore: every frame is kept, nothing is set",
         FrameRestore(),
         {"known", "settled", "settled"},
         {"-", "save", "save"}},
        {"a saved frame is set again once the frame is known, then kept",
         FrameRestore(saved),
         {"settled", "known", "settled", "known", "settled"},
         {"-", "set 100 80 900 600", "save", "-", "save"}},
        {"a first window is centred again",
         FrameRestore(std::nullopt),
         {"known", "settled"},
         {"center", "save"}},
        {"a maximised window waits for its normal size",
         FrameRestore(saved),
         {"known maximised", "settled", "known", "settled"},
         {"-", "-", "set 100 80 900 600", "save"}},
        {"until it settles, each new frame sets it again",
         FrameRestore(saved),
         {"known", "known", "settled", "known"},
         {"set 100 80 900 600", "set 100 80 900 600", "save", "-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // outcomes takes the FrameRestore by value, so the events change a copy and the const row
        // stays as written.
        EXPECT_EQ(outcomes(c.restore, c.events), c.told);
    }
}

}  // namespace
}  // namespace hearthmill
