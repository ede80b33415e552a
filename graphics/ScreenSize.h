#pragma once
// The size of the game's portrait screen in pixels: the window, the display buffer, the menu and
// every frame are made for it.
#include <cstdint>

constexpr int32_t SCREEN_WIDTH = 240;
constexpr int32_t SCREEN_HEIGHT = 320;
