#pragma once
// The SDL window of a title, for tests that look under the back end at what SDL holds.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

// The window titled so, and its X connection and id; null when there is no such X11 window.
inline SDL_Window* SdlWindowTitled(const char* title, ::Display** display = nullptr, ::Window* xWindow = nullptr)
{
    for (Uint32 id = 1; id < 64; id++) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!window || std::strcmp(SDL_GetWindowTitle(window), title) != 0 || !SDL_GetWindowWMInfo(window, &info) ||
            info.subsystem != SDL_SYSWM_X11)
            continue;
        if (display)
            *display = info.info.x11.display;
        if (xWindow)
            *xWindow = info.info.x11.window;
        return window;
    }
    return nullptr;
}
