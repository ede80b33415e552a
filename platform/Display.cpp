/*
 * Opens a window's display at a checked size, hands out one zero-filled RGB565 buffer of width by
 * height pixels to draw into, and at EndFrame presents it through the window back end unless it
 * equals the copy kept of the frame last shown. Close, which the destructor also runs, ends
 * presenting.
 */
#include "platform/Display.h"

#include "platform/WindowBackend.h"

#include <cstring>

namespace {

constexpr int MAX_DISPLAY_SIDE = 4096;

} // namespace

std::unique_ptr<Display> Display::Open(WindowHandle window, const DisplayConfig& config)
{
    // Each side must be 1 to 4096 pixels; a zero or negative size is refused before the back end
    // is asked.
    if (config.width < 1 || config.height < 1 || config.width > MAX_DISPLAY_SIDE || config.height > MAX_DISPLAY_SIDE)
        return nullptr;
    if (!IsAppWindow(window) || !CurrentWindowBackend().OpenDisplay(window, config.width, config.height))
        return nullptr;
    return std::unique_ptr<Display>(new Display(window, config));
}

Display::Display(WindowHandle window, const DisplayConfig& config)
    : window(window)
    , config(config)
    , buffer(size_t(config.width) * size_t(config.height), 0)
{
}

Display::~Display() { Close(); }

bool Display::BeginFrame() { return open && IsAppWindowActive(window); }

DisplaySurface Display::GetBackBuffer()
{
    // The pitch is in bytes, two per pixel with no padding: a 320-pixel row is 640 bytes.
    return {buffer.data(), config.width, config.height, config.width * 2};
}

void Display::EndFrame(int)
{
    if (!open || !IsAppWindow(window))
        return;
    // Comparing the 150 KB buffer costs a few microseconds; sending an unchanged frame through
    // the window system costs far more (a busy menu is idle most of the time).
    WindowBackend& backend = CurrentWindowBackend();
    const bool lost = backend.PictureLost(window);
    const size_t bytes = buffer.size() * sizeof(uint16_t);
    // A lost picture forces a present even of an unchanged frame, and an empty shown (before the
    // first present) never matches.
    if (!lost && shown.size() == buffer.size() && std::memcmp(shown.data(), buffer.data(), bytes) == 0)
        return;
    backend.Present(window, buffer.data(), config.width, config.height);
    shown = buffer;
}

void Display::Close()
{
    if (!open)
        return;
    // Cleared before the back end is called, so a second Close, including the destructor's, does
    // nothing.
    open = false;
    if (IsAppWindow(window))
        CurrentWindowBackend().CloseDisplay(window);
}
