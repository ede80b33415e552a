#pragma once
// The application framework: start-up (window, display, screen surface over the back buffer),
// the run, and one paced frame per Tick. An application derives from it, sets title, width,
// height and targetFrameRate in its constructor, and fills in the hooks.
//
// Frames are paced by deadlines on a grid of whole frame periods laid by the first frame: a
// frame ends on the first boundary after its work, at least one period after the boundary it
// began on, so frames are even whatever their work, and a late frame skips to the next boundary
// instead of being followed by a burst of short ones. While the loop runs, the grid is the one
// FrameCounter reads: a frame's readings are the boundary it began on.
#include "graphics/AppWindowBase.h"
#include "graphics/ScreenSize.h"
#include "graphics/Surface.h"
#include "platform/Clock.h"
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
    // One frame: OnFrame, then a sleep until the frame's deadline on the grid; false after Quit.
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

private:
    // The deadline of a frame that began at start and whose work ended at end (counter values):
    // the first grid boundary at or after end, and after the boundary the frame began on.
    uint64_t FrameDeadline(uint64_t start, uint64_t end) const;
    // Withdraws the grid from FrameCounter when it is this framework's.
    void UnpublishGrid();

    FrameGrid grid;
    bool gridLaid = false;
};
