#pragma once
// The application framework: start-up (window, display, screen surface over the back buffer),
// the run, and one paced frame per Tick. An application derives from it, sets title, width,
// height and targetFrameRate in its constructor, and fills in the hooks.
#include "graphics/AppWindowBase.h"
#include "graphics/ScreenSize.h"
#include "graphics/Surface.h"
#include "platform/Display.h"

#include <cstdint>
#include <memory>

using ScreenSurface = Surface;

class AppFrameworkBase : public AppWindowBase {
public:
    AppFrameworkBase();
    // Closes the display and releases the screen surface.
    ~AppFrameworkBase() override;

    // Starts up, runs the start hook and the message loop: 1 when the loop ran, 0 when start-up
    // failed or another instance runs.
    int Run();
    // Creates the window, opens the display and wraps its back buffer; false on any failure.
    bool Initialize();
    // Ends the loop after the frame that is running.
    void Quit() { quitRequested = 1; }
    // One frame: OnFrame, then a sleep of what is left of the frame period; false after Quit.
    bool Tick() override;
    // Frame hook.
    virtual int OnFrame() = 0;
    // The process's exit code after Run: 0, or 1 when start-up failed (another instance running
    // is no failure).
    int ExitCode() const { return startupFailed ? 1 : 0; }

    ScreenSurface screenSurface;
    std::unique_ptr<Display> display;
    const char16_t* title = nullptr;
    int width = SCREEN_WIDTH;
    int height = SCREEN_HEIGHT;
    int targetFrameRate = 30;
    uint8_t quitRequested = 0;
    float framePeriod = 0.0f;    // seconds per frame
    float secondsPerTick = 0.0f; // seconds per counter tick
    bool startupFailed = false;
};
