#pragma once
// Elapsed time over the platform performance counter, with pause and resume.
// Tick differences are 64-bit so a long session never wraps; below 2^32 ticks every reading
// equals the 32-bit one.
#include "platform/Clock.h"

#include <cstdint>

class Stopwatch {
public:
    // Reads the counter frequency once. counter is the counter read (null: the performance
    // counter itself).
    explicit Stopwatch(uint64_t (*counter)() = nullptr);

    // Starts (or restarts) the measurement.
    void Start();
    // Records the stop time.
    void Stop();
    // Ticks since the start, less paused time.
    uint64_t ElapsedTicks() const;
    // Ticks from the start to the last Stop.
    uint64_t StoppedTicks() const;
    // Records the elapsed ticks so far.
    void Pause();
    // Continues the elapsed time from the value it had at the pause.
    void Resume();
    // Counter ticks per second.
    uint64_t GetFrequency() const { return frequency; }
    // Whole milliseconds in ticks (single-precision, truncated).
    uint64_t TicksToMs(uint64_t ticks) const;
    // Whole microseconds in ticks (single-precision, truncated).
    uint64_t TicksToUs(uint64_t ticks) const;
    // Whole milliseconds in ticks, worked out exactly in integers (0 without a frequency).
    uint64_t TicksToWholeMs(uint64_t ticks) const;

private:
    uint64_t Now() const { return counter ? counter() : QueryPerformanceCounter(); }

    uint64_t (*counter)();
    uint64_t frequency;
    uint64_t startTicks = 0;
    uint64_t stopTicks = 0;
    uint64_t pausedTicks = 0;
};
