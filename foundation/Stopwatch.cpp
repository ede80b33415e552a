#include "foundation/Stopwatch.h"

#include "foundation/Saturate.h"
#include "platform/Clock.h"

Stopwatch::Stopwatch() : frequency(QueryPerformanceFrequency()) {}

void Stopwatch::Start() { startTicks = QueryPerformanceCounter(); }

void Stopwatch::Stop() { stopTicks = QueryPerformanceCounter(); }

uint64_t Stopwatch::ElapsedTicks() const { return QueryPerformanceCounter() - startTicks; }

uint64_t Stopwatch::StoppedTicks() const { return stopTicks - startTicks; }

void Stopwatch::Pause() { pausedTicks = QueryPerformanceCounter() - startTicks; }

void Stopwatch::Resume() { startTicks = QueryPerformanceCounter() - pausedTicks; }

static uint64_t ScaleTicks(uint64_t ticks, uint64_t frequency, float unitsPerSecond)
{
    float value = float(ticks) / float(frequency) * unitsPerSecond;
    return SaturateCast<uint64_t>(value);
}

uint64_t Stopwatch::TicksToMs(uint64_t ticks) const { return ScaleTicks(ticks, frequency, 1000.0f); }

uint64_t Stopwatch::TicksToUs(uint64_t ticks) const { return ScaleTicks(ticks, frequency, 1000000.0f); }
