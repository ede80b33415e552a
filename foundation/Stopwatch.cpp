/*
 * Measures time by reading a tick counter, either the supplied function or the performance
 * counter, and subtracting a stored start reading; Pause saves the elapsed ticks and Resume moves
 * the start back by them.
 */
#include "foundation/Stopwatch.h"

#include "foundation/Saturate.h"

Stopwatch::Stopwatch(uint64_t (*counter)()) : counter(counter), frequency(QueryPerformanceFrequency()) {}

void Stopwatch::Start() { startTicks = Now(); }

void Stopwatch::Stop() { stopTicks = Now(); }

uint64_t Stopwatch::ElapsedTicks() const { return Now() - startTicks; }

uint64_t Stopwatch::StoppedTicks() const { return stopTicks - startTicks; }

void Stopwatch::Pause() { pausedTicks = Now() - startTicks; }

void Stopwatch::Resume() { startTicks = Now() - pausedTicks; }

static uint64_t ScaleTicks(uint64_t ticks, uint64_t frequency, float unitsPerSecond)
{
    float value = float(ticks) / float(frequency) * unitsPerSecond;
    return SaturateCast<uint64_t>(value);
}

uint64_t Stopwatch::TicksToMs(uint64_t ticks) const { return ScaleTicks(ticks, frequency, 1000.0f); }

uint64_t Stopwatch::TicksToUs(uint64_t ticks) const { return ScaleTicks(ticks, frequency, 1000000.0f); }

uint64_t Stopwatch::TicksToWholeMs(uint64_t ticks) const
{
    // The 128-bit product keeps ticks times 1000 from overflowing before the division.
    return frequency ? uint64_t((unsigned __int128)ticks * 1000u / frequency) : 0;
}
