#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/GlibMainQueue.h"

namespace hearthmill::gtk {
namespace {

void runUntil(GlibMainQueue& queue, double seconds, const std::function<bool()>& done) {
    double deadline = queue.now() + seconds;
    while (!done() && queue.now() < deadline) {
        queue.runOnce(deadline);
    }
}

TEST(GlibMainQueue, RunsDelayedWorkInOrderOfDueTimeAndNeverCancelledWork) {
    GlibMainQueue queue;
    std::vector<std::string> ran;
    // Each closure holds a copy; all copies must be gone once the work ran or was cancelled.
    auto token = std::make_shared<int>(0);
    auto record = [&ran, &token](std::string name) {
        return [&ran, token, name] { ran.push_back(name); };
    };

    auto late = queue.asyncAfter(0.15, record("late"));
    auto early = queue.asyncAfter(0.05, record("early"));
    queue.asyncAfter(0.10, record("handle dropped"));
    auto cancelled = queue.asyncAfter(0.08, record("cancelled"));
    queue.async(record("async"));
    cancelled->cancel();

    runUntil(queue, 2.0, [&] { return ran.size() == 4; });
    // Already ran: its cancel must not remove the work that came after it.
    early->cancel();
    queue.async(record("after the late cancel"));
    runUntil(queue, 2.0, [&] { return ran.size() == 5; });

    EXPECT_EQ(ran, (std::vector<std::string>{"async", "early", "handle dropped", "late",
                                             "after the late cancel"}));
    EXPECT_EQ(token.use_count(), 1);
}

TEST(GlibMainQueue, RunOnceReturnsAtItsDeadlineWhenNothingHappens) {
    GlibMainQueue queue;
    for (double wait : {0.2, -1.0}) {
        SCOPED_TRACE(wait);
        // Due long after the deadline: a runOnce that waited for the next event would run it.
        bool laterWorkRan = false;
        auto later = queue.asyncAfter(30, [&] { laterWorkRan = true; });
        double deadline = queue.now() + wait;
        queue.runOnce(deadline);
        EXPECT_FALSE(laterWorkRan);
        EXPECT_GE(queue.now(), deadline);
        later->cancel();
    }
}

TEST(GlibMainQueue, RunOnceHandlesWorkFromInsideARunningLoop) {
    GlibMainQueue queue;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    bool innerRan = false;
    bool sawInnerWhileNested = false;
    queue.async([&] {
        queue.asyncAfter(0.02, [&] { innerRan = true; });
        runUntil(queue, 2.0, [&] { return innerRan; });
        sawInnerWhileNested = innerRan;
        g_main_loop_quit(loop);
    });
    auto guard = queue.asyncAfter(5.0, [&] { g_main_loop_quit(loop); });
    g_main_loop_run(loop);
    guard->cancel();
    g_main_loop_unref(loop);
    EXPECT_TRUE(sawInnerWhileNested);
}

}  // namespace
}  // namespace hearthmill::gtk
