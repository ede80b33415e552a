#pragma once
// The performance counter, Sleep and SleepUntil. The system source reads CLOCK_MONOTONIC at
// exactly 1,000,000 ticks per second; tests install their own source (a virtual clock).
#include <cstdint>

class ClockSource {
public:
    virtual ~ClockSource() = default;
    // Current counter value in ticks.
    virtual uint64_t Counter() = 0;
    // Ticks per second.
    virtual uint64_t Frequency() = 0;
    // Blocks (or advances a virtual clock) for ms milliseconds.
    virtual void Sleep(uint32_t ms) = 0;
    // Blocks (or advances a virtual clock) until the counter reaches the value; returns at once
    // when it has passed.
    virtual void SleepUntil(uint64_t counter) = 0;
};

// The source in use: the system clock unless a test installed another.
ClockSource& Clock();
// Installs a source (null restores the system clock); returns the previous one.
ClockSource* SetClockSource(ClockSource* source);

inline uint64_t QueryPerformanceCounter() { return Clock().Counter(); }
inline uint64_t QueryPerformanceFrequency() { return Clock().Frequency(); }
inline void Sleep(uint32_t ms) { Clock().Sleep(ms); }
inline void SleepUntil(uint64_t counter) { Clock().SleepUntil(counter); }

// A grid of whole frame periods laid from a counter value: boundary n is n periods (frequency /
// rate counter ticks, rounded up) after the start, so the boundaries never drift.
struct FrameGrid {
    uint64_t start = 0;
    uint64_t frequency = 0;
    uint64_t rate = 0;
    // While a frame runs: the boundary it began on.
    bool inFrame = false;
    uint64_t frameBoundary = 0;
    uint64_t Boundary(uint64_t n) const;
    // The number of the last boundary at or before a counter value (not before the start).
    uint64_t BoundaryAt(uint64_t counter) const;
    // That boundary's counter value.
    uint64_t LastBoundary(uint64_t counter) const { return Boundary(BoundaryAt(counter)); }
};

// The grid a paced loop runs its frames on (null: none); the caller keeps it alive while set.
// Returns the previous one.
const FrameGrid* SetFrameGrid(const FrameGrid* grid);
// The counter on the frame grid: in a frame the boundary it began on, between frames the last
// boundary at or before the counter, so that every reading in a frame is the same even time
// whatever the frame's work and the wake-up's jitter; the counter itself without a grid or
// before its start.
uint64_t FrameCounter();

// A clock that moves only when told: Sleep advances it by the milliseconds asked for, SleepUntil
// to the counter value asked for.
class ManualClock : public ClockSource {
public:
    uint64_t Counter() override { return now; }
    uint64_t Frequency() override { return frequency; }
    void Sleep(uint32_t ms) override
    {
        sleeps++;
        sleptMs += ms;
        now += uint64_t(ms) * frequency / 1000;
    }
    void SleepUntil(uint64_t counter) override
    {
        sleeps++;
        if (counter > now)
            now = counter;
    }
    void Advance(uint64_t ticks) { now += ticks; }

    uint64_t now = 0;
    uint64_t frequency = 1000000;
    uint32_t sleeps = 0;
    uint64_t sleptMs = 0;
};
