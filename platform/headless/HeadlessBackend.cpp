/*
 * Records what the program asks of the window back end in public fields for tests to check, and
 * scripts input through a WindowInput that each successful CreateWindow replaces. Before any
 * window exists, input is a 1 x 1 WindowInput for NO_WINDOW.
 */
#include "platform/headless/HeadlessBackend.h"

HeadlessBackend::HeadlessBackend()
    : input(std::make_unique<WindowInput>(NO_WINDOW, 1, 1))
{
}

HeadlessBackend::~HeadlessBackend() = default;

bool HeadlessBackend::CreateWindow(WindowHandle newWindow, const char16_t*, int width, int height)
{
    if (failCreateWindow)
        return false;
    window = newWindow;
    input = std::make_unique<WindowInput>(newWindow, width, height);
    windowsCreated++;
    return true;
}

void HeadlessBackend::DestroyWindow(WindowHandle)
{
    windowsDestroyed++;
    // Destroying any window also marks the display closed.
    displayOpen = false;
}

void HeadlessBackend::RaiseWindow(WindowHandle) { raises++; }

void HeadlessBackend::WarpPointer(WindowHandle, int x, int y) { warps.emplace_back(x, y); }

void HeadlessBackend::PumpEvents(uint32_t waitMs)
{
    // A poll or an already queued message never runs onWait.
    if (waitMs == 0 || MessageWaiting())
        return;
    waits++;
    if (onWait)
        onWait();
    if (MessageWaiting())
        return;
    // Nothing was posted, so the loop is ended: the window is closed while it exists, else the
    // program quits with code 1.
    starved = true;
    if (IsAppWindow(window))
        input->Close();
    else
        PostQuitMessage(1);
}

bool HeadlessBackend::OpenDisplay(WindowHandle, int, int)
{
    if (failOpenDisplay)
        return false;
    displayOpen = true;
    return true;
}

void HeadlessBackend::Present(WindowHandle, const uint16_t* pixels, int width, int height)
{
    presents++;
    presented.assign(pixels, pixels + size_t(width) * size_t(height));
    presentedWidth = width;
    presentedHeight = height;
}

bool HeadlessBackend::PictureLost(WindowHandle)
{
    // The flag is taken once: a second call returns false until a test sets it again.
    const bool lost = pictureLost;
    pictureLost = false;
    return lost;
}

void HeadlessBackend::CloseDisplay(WindowHandle) { displayOpen = false; }
