/*
 * Fits the handheld's fixed-size screen into the window at a whole-number scale, converts points
 * between window and screen pixels, and turns SDL events into calls on a WindowInput. FitScreen
 * produces the layout that AreaToScreen and ScreenToArea share. TranslateSdlEvent takes a layout
 * from its caller to place mouse events. WarpSdlPointer recomputes the layout from the current
 * window size before moving the pointer. Key events pass through VirtualKeyFromSdl, and
 * TranslateSdlEvent's result tells the caller when to redraw.
 */
#include "platform/sdl/SdlInput.h"

#include "platform/KeyCodes.h"

#include <algorithm>

namespace {

// Rounds towards negative infinity, so a point just left of or above the screen gives -1, not 0:
// for -1 and divisor 3 this gives -((1+2)/3) = -1, where plain division gives 0. The divisor must
// be positive.
int FloorDiv(int value, int divisor) { return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor); }

} // namespace

ScreenLayout FitScreen(int areaWidth, int areaHeight, int width, int height)
{
    ScreenLayout layout;
    // Width and height of at least 1 keep the divisions on the next line from dividing by zero.
    layout.width = std::max(width, 1);
    layout.height = std::max(height, 1);
    // A 640x480 area and a 240x320 screen give min(2, 1) = 1. The scale stays 1 even when the area
    // is too small, so x or y can go negative.
    layout.scale = std::max(1, std::min(areaWidth / layout.width, areaHeight / layout.height));
    layout.x = (areaWidth - layout.width * layout.scale) / 2;
    layout.y = (areaHeight - layout.height * layout.scale) / 2;
    return layout;
}

void AreaToScreen(const ScreenLayout& layout, int areaX, int areaY, int& screenX, int& screenY)
{
    screenX = FloorDiv(areaX - layout.x, layout.scale);
    screenY = FloorDiv(areaY - layout.y, layout.scale);
}

void ScreenToArea(const ScreenLayout& layout, int screenX, int screenY, int& areaX, int& areaY)
{
    // Adding half the scale aims at the pixel's middle, so AreaToScreen maps it back: with scale
    // 2, x 20 and screen x 10, this gives 41, and (41 - 20) / 2 = 10.
    areaX = layout.x + screenX * layout.scale + layout.scale / 2;
    areaY = layout.y + screenY * layout.scale + layout.scale / 2;
}

void WarpSdlPointer(SDL_Window* window, WindowInput& input, int width, int height, int x, int y)
{
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    const ScreenLayout layout = FitScreen(windowWidth, windowHeight, width, height);
    // Clamping keeps the warp target on the screen rather than on the border around it.
    x = std::clamp(x, 0, layout.width - 1);
    y = std::clamp(y, 0, layout.height - 1);
    int areaX = 0;
    int areaY = 0;
    ScreenToArea(layout, x, y, areaX, areaY);
    // The input learns the new position before SDL queues the motion event that the warp causes.
    input.Warped(x, y);
    SDL_WarpMouseInWindow(window, areaX, areaY);
}

int VirtualKeyFromSdl(SDL_Keycode key)
{
    // SDL's letter keys are lowercase character codes; they become uppercase codes here.
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + int(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + int(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F4)
        return KEY_BUTTON_1 + int(key - SDLK_F1);
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return KEY_ENTER;
    case SDLK_BACKSPACE:
        return KEY_BACKSPACE;
    case SDLK_SPACE:
        return KEY_SPACE;
    case SDLK_LEFT:
        return KEY_LEFT;
    case SDLK_UP:
        return KEY_UP;
    case SDLK_RIGHT:
        return KEY_RIGHT;
    case SDLK_DOWN:
        return KEY_DOWN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return KEY_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return KEY_CONTROL;
    case SDLK_ESCAPE:
        return KEY_ESCAPE;
    case SDLK_KP_PLUS:
        return KEY_KEYPAD_PLUS;
    case SDLK_KP_MINUS:
        return KEY_KEYPAD_MINUS;
    case SDLK_MINUS:
        return KEY_MINUS;
    case SDLK_PERIOD:
        return KEY_PERIOD;
    default:
        return 0;
    }
}

bool TranslateSdlEvent(const SDL_Event& event, WindowInput& input, const ScreenLayout& layout)
{
    int x = 0;
    int y = 0;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Keys with no code still reach Key, as code 0.
        input.Key(VirtualKeyFromSdl(event.key.keysym.sym), event.type == SDL_KEYDOWN, event.key.repeat != 0);
        return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Only the left button is passed on; the other buttons are dropped.
        if (event.button.button != SDL_BUTTON_LEFT)
            return false;
        AreaToScreen(layout, event.button.x, event.button.y, x, y);
        if (event.type == SDL_MOUSEBUTTONDOWN)
            // Clicks count on past two; every second one ends a double click.
            input.ButtonDown(x, y, event.button.clicks >= 2 && event.button.clicks % 2 == 0);
        else
            input.ButtonUp(x, y);
        return false;
    case SDL_MOUSEMOTION:
        AreaToScreen(layout, event.motion.x, event.motion.y, x, y);
        input.Move(x, y);
        return false;
    case SDL_MOUSEWHEEL:
        // Flipped wheels are negated so that a positive value has the same meaning on every
        // device.
        input.Wheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
        return false;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_LEAVE:
            input.Leave();
            return false;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            input.SetFocus(true);
            return false;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            input.SetFocus(false);
            return false;
        case SDL_WINDOWEVENT_MINIMIZED:
            input.SetMinimised(true);
            return false;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            input.SetMinimised(false);
            // Coming back from minimised asks for a redraw, because the picture may have been
            // lost.
            return true;
        case SDL_WINDOWEVENT_SHOWN: // X11 shows, hides and shows a new window: no activation
            return true;
        case SDL_WINDOWEVENT_CLOSE:
            input.Close();
            return false;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}
