#pragma once
// What a window back end provides: native windows, their events turned into messages, and the
// presentation of a display's RGB565 back buffer.
#include "platform/Window.h"

#include <cstdint>

class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    // Creates the native window for a new handle, showing width x height screen pixels; it is
    // never made smaller than that.
    virtual bool CreateWindow(WindowHandle window, const char16_t* title, int width, int height) = 0;
    // Destroys the native window (its display included).
    virtual void DestroyWindow(WindowHandle window) = 0;
    // Restores and raises the window.
    virtual void RaiseWindow(WindowHandle window) = 0;
    // Moves the system pointer to screen pixel (x, y) of the window.
    virtual void WarpPointer(WindowHandle window, int x, int y) = 0;
    // Posts the messages of the platform events that wait; when none waits, waits up to waitMs
    // milliseconds for one.
    virtual void PumpEvents(uint32_t waitMs) = 0;
    // Prepares the window to present width x height RGB565 pixels.
    virtual bool OpenDisplay(WindowHandle window, int width, int height) = 0;
    // Shows the pixels (rows of width pixels) in the window.
    virtual void Present(WindowHandle window, const uint16_t* pixels, int width, int height) = 0;
    // True once after the window lost its picture (exposed, resized, shown again) when the back
    // end cannot repaint it by itself: the next frame is then presented even when unchanged.
    virtual bool PictureLost(WindowHandle window) = 0;
    // The longest time between the two presses of a double click, in milliseconds.
    virtual uint32_t DoubleClickTime() = 0;
    // Releases what OpenDisplay prepared.
    virtual void CloseDisplay(WindowHandle window) = 0;
};

// The SDL2 back end, the default.
WindowBackend& SdlWindowBackend();
