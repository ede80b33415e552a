/*
 * Reads the counter through a swappable clock source, a CLOCK_MONOTONIC one in microseconds unless
 * another is installed, and maps readings onto a fixed frame grid. FrameCounter takes the current
 * source's reading and snaps it to the grid set by SetFrameGrid: the boundary a running frame
 * began on, else the last boundary passed.
 */
#include "platform/Clock.h"

#include <cerrno>
#include <ctime>

namespace {

class SystemClock : public ClockSource {
public:
    uint64_t Counter() override
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
    }
    uint64_t Frequency() override { return 1000000; }
    void Sleep(uint32_t ms) override
    {
        timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
        // nanosleep writes the time still left into ts, so a retry after a signal sleeps only the
        // rest.
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
        }
    }
    // The counter is CLOCK_MONOTONIC in microseconds, so the deadline is an absolute time on it.
    void SleepUntil(uint64_t counter) override
    {
        const timespec ts{time_t(counter / 1000000u), long(counter % 1000000u) * 1000L};
        // clock_nanosleep returns its error number instead of setting errno.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }
};

SystemClock systemClock;
ClockSource* current = &systemClock;
const FrameGrid* frameGrid = nullptr;

using Wide = unsigned __int128; // products of counter values and rates never overflow

} // namespace

ClockSource& Clock() { return *current; }

ClockSource* SetClockSource(ClockSource* source)
{
    ClockSource* previous = current;
    current = source ? source : &systemClock;
    return previous;
}

uint64_t FrameGrid::Boundary(uint64_t n) const
{
    // Rounds up: at 1,000,000 ticks per second and rate 60, boundary 1 lies 16,667 ticks after
    // start.
    return start + uint64_t((Wide(n) * frequency + rate - 1) / rate);
}

uint64_t FrameGrid::BoundaryAt(uint64_t counter) const
{
    return counter > start ? uint64_t(Wide(counter - start) * rate / frequency) : 0;
}

const FrameGrid* SetFrameGrid(const FrameGrid* grid)
{
    const FrameGrid* previous = frameGrid;
    frameGrid = grid;
    return previous;
}

uint64_t FrameCounter()
{
    const uint64_t now = QueryPerformanceCounter();
    const FrameGrid* grid = frameGrid;
    if (!grid || grid->rate == 0 || grid->frequency == 0 || now < grid->start)
        return now;
    if (grid->inFrame)
        return grid->frameBoundary <= now ? grid->frameBoundary : now;
    return grid->LastBoundary(now);
}
