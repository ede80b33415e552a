#include "graphics/AppFrameworkBase.h"

#include "foundation/Saturate.h"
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
    uint64_t start = QueryPerformanceCounter();
    OnFrame();
    uint64_t end = QueryPerformanceCounter();
    // The low words' difference stays right across a wrap between the readings.
    uint32_t elapsed = uint32_t(end) - uint32_t(start);
    float seconds = float(elapsed) * secondsPerTick;
    int32_t sleepMs = SaturateToInt32((framePeriod - seconds) * 1000.0);
    if (sleepMs > 0)
        Sleep(uint32_t(sleepMs));
    return !quitRequested;
}
