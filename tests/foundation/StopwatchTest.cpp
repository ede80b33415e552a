/*
 * Runs Stopwatch against a ManualClock whose now and frequency the tests set by hand, checking
 * tick conversions, pause and resume, and a start just below a 32-bit wrap.
 */
#include "foundation/Stopwatch.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

// Swaps in the manual clock and restores the previous source on destruction, so later tests see
// whatever was there before.
struct ClockGuard {
    ManualClock clock;
    ClockSource* previous;
    ClockGuard() { previous = SetClockSource(&clock); }
    ~ClockGuard() { SetClockSource(previous); }
};

TEST(Stopwatch, Conversions)
{
    ClockGuard g;
    g.clock.frequency = 1000;
    Stopwatch a;
    EXPECT_EQ(a.TicksToMs(1500), 1500u);
    EXPECT_EQ(a.TicksToUs(3), 3000u);
    g.clock.frequency = 4000;
    Stopwatch b;
    // 3999 ticks at 4000 per second is 999.75 ms, truncated to 999.
    EXPECT_EQ(b.TicksToMs(3999), 999u);
}

TEST(Stopwatch, PauseAndResumeAgainstInjectedCounter)
{
    ClockGuard g;
    g.clock.now = 5000000;
    Stopwatch w;
    w.Start();
    g.clock.Advance(100000);  // 100 ms
    w.Pause();
    g.clock.Advance(50000);  // paused 50 ms: still counted until Resume
    EXPECT_EQ(w.TicksToMs(w.ElapsedTicks()), 150u);
    w.Resume();
    EXPECT_EQ(w.TicksToMs(w.ElapsedTicks()), 100u);
    g.clock.Advance(100000);
    EXPECT_EQ(w.TicksToMs(w.ElapsedTicks()), 200u);
    w.Stop();
    g.clock.Advance(7);
    // Stop freezes the reading at 200000 ticks, and the 7 later ticks are not counted.
    EXPECT_EQ(w.StoppedTicks(), 200000u);
}

TEST(Stopwatch, LowWordWrapAndLongRuns)
{
    ClockGuard g;
    g.clock.now = 0xFFFFFF00u;
    Stopwatch w;
    w.Start();
    g.clock.Advance(0x200);  // crosses the low 32-bit wrap
    EXPECT_EQ(w.ElapsedTicks(), 0x200u);
    // Two hours at 1 MHz pass 2^32 ticks: the reading keeps growing instead of restarting.
    g.clock.Advance(uint64_t(7200) * 1000000);
    uint64_t ms = w.TicksToMs(w.ElapsedTicks());
    EXPECT_NEAR(double(ms), 7200000.0, 1000.0);
}

} // namespace
