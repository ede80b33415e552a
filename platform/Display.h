#pragma once
// Direct access to a window's 16-bit back buffer: one persistent RGB565 buffer, never cleared or
// swapped (a frame that draws only part of it keeps the rest of the previous one), presented by
// the window back end at EndFrame. A frame equal to the last one presented is not sent again.
#include "platform/Window.h"

#include <cstdint>
#include <memory>
#include <vector>

struct DisplayConfig {
    int width = 0;
    int height = 0;
    int orientation = 0;
    int buffering = 0;
};

// The back buffer of one frame.
struct DisplaySurface {
    uint16_t* pixels = nullptr; // RGB565, row by row from the top left
    int width = 0;
    int height = 0;
    int pitch = 0; // bytes per row: width * 2
};

// EndFrame flag: present the whole buffer.
constexpr int DISPLAY_PRESENT_ALL = 2;

class Display {
public:
    // Opens the display of the window with the requested size (1 to 4096 pixels each way); null
    // when the window or the back end cannot show it.
    static std::unique_ptr<Display> Open(WindowHandle window, const DisplayConfig& config);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // True when the back buffer may be drawn for this frame: false only while the window is
    // inactive.
    bool BeginFrame();
    // The back buffer (the same memory every frame).
    DisplaySurface GetBackBuffer();
    // Presents the back buffer when it differs from the last frame presented, or when the window
    // lost its picture; the flags are ignored (the whole buffer is always shown).
    void EndFrame(int flags);
    // Releases the presentation; later frames present nothing. Also done by the destructor.
    void Close();

    const DisplayConfig& Config() const { return config; }

private:
    Display(WindowHandle window, const DisplayConfig& config);

    WindowHandle window;
    DisplayConfig config;
    std::vector<uint16_t> buffer;
    std::vector<uint16_t> shown; // the last frame presented; empty before the first
    bool open = true;
};
