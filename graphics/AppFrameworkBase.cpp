#include "graphics/AppFrameworkBase.h"

#include "platform/Clock.h"

AppFrameworkBase::AppFrameworkBase() = default;

AppFrameworkBase::~AppFrameworkBase()
{
    UnpublishGrid();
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
    UnpublishGrid();
    grid = FrameGrid{};
    grid.frequency = frequency;
    grid.rate = targetFrameRate > 0 ? uint64_t(targetFrameRate) : 0;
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
    const bool paced = grid.rate > 0 && grid.frequency > 0;
    if (paced) {
        // The grid is laid by the first frame, and again when the counter runs backwards.
        if (!gridLaid || start < grid.start) {
            grid.start = start;
            gridLaid = true;
        }
        // Time spent between frames (messages, a wait while inactive) moves the start past
        // boundaries; the frame began on the last of them.
        grid.frameBoundary = grid.LastBoundary(start);
        grid.inFrame = true;
        SetFrameGrid(&grid);
    }
    OnFrame();
    grid.inFrame = false;
    const uint64_t end = QueryPerformanceCounter();
    if (paced)
        SleepUntil(FrameDeadline(start, end));
    return !quitRequested;
}

void AppFrameworkBase::UnpublishGrid()
{
    const FrameGrid* published = SetFrameGrid(nullptr);
    if (published != &grid)
        SetFrameGrid(published);
}

uint64_t AppFrameworkBase::FrameDeadline(uint64_t start, uint64_t end) const
{
    if (end < start)
        end = start;
    uint64_t next = grid.BoundaryAt(end);
    if (grid.Boundary(next) < end)
        next++;
    const uint64_t began = grid.BoundaryAt(start);
    if (next <= began)
        next = began + 1;
    return grid.Boundary(next);
}
