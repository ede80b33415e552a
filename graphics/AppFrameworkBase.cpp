#include "graphics/AppFrameworkBase.h"

#include "platform/Clock.h"

AppFrameworkBase::AppFrameworkBase() = default;

AppFrameworkBase::~AppFrameworkBase()
{
    if (display) {
        display->Close();
        display.reset();
    }
    screenSurface.Free();
}

int AppFrameworkBase::Run()
{
    startupFailed = false;
    if (!Initialize()) {
        startupFailed = !otherInstanceRunning;
        return 0;
    }
    if (!OnInitialize()) {
        startupFailed = true;
        return 0;
    }
    return MessageLoop();
}

bool AppFrameworkBase::Initialize()
{
    quitRequested = 0;
    if (!CreateMainWindow(title, width, height))
        return false;
    // The period of one tick comes from the whole frequency: its low 32 bits alone can be wrong
    // or read as negative.
    uint64_t frequency = QueryPerformanceFrequency();
    counterFrequency = frequency;
    gridLaid = false;
    framePeriod = targetFrameRate > 0 ? float(1.0 / targetFrameRate) : 0.0f; // no rate: no pacing
    secondsPerTick = frequency ? float(1.0 / double(frequency)) : 0.0f;
    display = Display::Open(windowHandle, DisplayConfig{width, height, 0, 1});
    if (!display)
        return false;
    if (!display->BeginFrame())
        return false;
    DisplaySurface backBuffer = display->GetBackBuffer();
    screenSurface.Attach(width, height, backBuffer.pixels, nullptr);
    display->EndFrame(DISPLAY_PRESENT_ALL);
    return true;
}

bool AppFrameworkBase::Tick()
{
    const uint64_t start = QueryPerformanceCounter();
    OnFrame();
    const uint64_t end = QueryPerformanceCounter();
    if (targetFrameRate > 0 && counterFrequency > 0)
        SleepUntil(FrameDeadline(start, end));
    return !quitRequested;
}

namespace {

using Wide = unsigned __int128; // products of counter values and rates never overflow

} // namespace

// Boundary n is n periods (frequency / rate counter ticks, rounded up) after the grid's start,
// so that the boundaries never drift and BoundaryAt is exact for any frequency.
uint64_t AppFrameworkBase::Boundary(uint64_t n) const
{
    const Wide rate = Wide(targetFrameRate);
    return gridStart + uint64_t((Wide(n) * counterFrequency + rate - 1) / rate);
}

uint64_t AppFrameworkBase::BoundaryAt(uint64_t counter) const
{
    return uint64_t(Wide(counter - gridStart) * Wide(targetFrameRate) / counterFrequency);
}

uint64_t AppFrameworkBase::FrameDeadline(uint64_t start, uint64_t end)
{
    if (!gridLaid || start < gridStart) {
        gridStart = start;
        gridLaid = true;
    }
    if (end < start)
        end = start;
    uint64_t next = BoundaryAt(end);
    if (Boundary(next) < end)
        next++;
    // Time spent between frames (messages, a wait while inactive) moves the start past
    // boundaries; the frame began on the last of them.
    const uint64_t began = BoundaryAt(start);
    if (next <= began)
        next = began + 1;
    return Boundary(next);
}
