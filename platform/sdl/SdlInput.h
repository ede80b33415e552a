#pragma once
// How SDL's events become the handheld's input: the virtual-key table, the integer scaling that
// places the screen in the window, and one event fed into a window's WindowInput.
#include "platform/WindowInput.h"

#include <SDL.h>

// Where the width x height screen lies in an area: scaled by a whole factor (at least 1), centred.
struct ScreenLayout {
    int scale = 1;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The largest whole scale that fits the screen into the area, centred.
ScreenLayout FitScreen(int areaWidth, int areaHeight, int width, int height);
// The screen pixel under a point of the area (outside the screen when the point is; not clamped).
void AreaToScreen(const ScreenLayout& layout, int areaX, int areaY, int& screenX, int& screenY);
// The middle of a screen pixel in the area.
void ScreenToArea(const ScreenLayout& layout, int screenX, int screenY, int& areaX, int& areaY);
// Moves the pointer to screen pixel (x, y) of the window, whose screen is width x height pixels,
// and tells its input to drop the move that echoes it.
void WarpSdlPointer(SDL_Window* window, WindowInput& input, int width, int height, int x, int y);
// The game's virtual-key code of an SDL key; 0 for a key the game has no code for.
int VirtualKeyFromSdl(SDL_Keycode key);
// Feeds one event of the window into its input (layout: the screen in window coordinates);
// true when the window's picture was lost or resized and must be drawn again.
bool TranslateSdlEvent(const SDL_Event& event, WindowInput& input, const ScreenLayout& layout);
