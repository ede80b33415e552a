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
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
        }
    }
    // The counter is CLOCK_MONOTONIC in microseconds, so the deadline is an absolute time on it.
    void SleepUntil(uint64_t counter) override
    {
        const timespec ts{time_t(counter / 1000000u), long(counter % 1000000u) * 1000L};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }
};

SystemClock systemClock;
ClockSource* current = &systemClock;

} // namespace

ClockSource& Clock() { return *current; }

ClockSource* SetClockSource(ClockSource* source)
{
    ClockSource* previous = current;
    current = source ? source : &systemClock;
    return previous;
}
