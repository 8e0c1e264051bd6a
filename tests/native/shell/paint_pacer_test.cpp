// The repaint pacing of expensive windows: after a flush the next one waits
// for a multiple of what flushes cost, within a bound.
#include <gtest/gtest.h>

#include "shell/qt/paint_pacer.h"

namespace fw::shell::qt {
namespace {

using namespace std::chrono_literals;
using Clock = PaintPacer::Clock;

TEST(PaintPacer, ACheapWindowFlushesAtOnceAnExpensiveOneWaitsTwiceItsCost) {
    PaintPacer pacer(2.0);
    const Clock::time_point t0{};
    EXPECT_EQ(pacer.wait(t0).count(), 0);  // nothing flushed yet

    pacer.flushed(t0, t0 + 1ms);
    EXPECT_NEAR(pacer.wait(t0 + 1ms).count(), 2.0, 1e-6);
    EXPECT_EQ(pacer.wait(t0 + 3ms).count(), 0);

    PaintPacer slow(2.0);
    slow.flushed(t0, t0 + 100ms);
    EXPECT_NEAR(slow.wait(t0 + 100ms).count(), 200.0, 1e-6);
    EXPECT_NEAR(slow.wait(t0 + 250ms).count(), 50.0, 1e-6);
    EXPECT_EQ(slow.wait(t0 + 300ms).count(), 0);
}

TEST(PaintPacer, TheCostFollowsRecentFlushesAndTheWaitIsBounded) {
    PaintPacer pacer(2.0, PaintPacer::Duration(500));
    Clock::time_point t{};
    pacer.flushed(t, t + 400ms);
    EXPECT_NEAR(pacer.wait(t + 400ms).count(), 500.0, 1e-6);  // 800 ms capped
    for (int i = 0; i < 20; ++i) {
        t += 1s;
        pacer.flushed(t, t + 10ms);
    }
    EXPECT_LT(pacer.cost().count(), 11.0);
    EXPECT_NEAR(pacer.wait(t + 10ms).count(), 2 * pacer.cost().count(), 1e-6);
}

}  // namespace
}  // namespace fw::shell::qt
