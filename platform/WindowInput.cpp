/*
 * Turns window events into messages posted with PostAppMessage, keeping the focus and minimised
 * state, the held button, the last posted pointer position and a queue of pending warps. PostPoint
 * alone sets lastX and lastY, which Wheel and the release on focus loss reuse as their position.
 */
#include "platform/WindowInput.h"

#include <algorithm>
#include <cstdint>

// Sizes are raised to at least 1 so that clamping to width - 1 and height - 1 keeps a valid range;
// a width of 0 would give clamp(x, 0, -1).
WindowInput::WindowInput(WindowHandle window, int width, int height)
    : window(window)
    , width(std::max(width, 1))
    , height(std::max(height, 1))
{
}

void WindowInput::SetState(bool newFocused, bool newMinimised)
{
    // Read before the fields change, so losing focus while already minimised posts no WM_ACTIVATE.
    bool wasActive = Active();
    if (!newFocused && held) {
        // The button-up may never reach an unfocused window: release it now.
        held = false;
        // No position comes with a focus change, so the release reuses the last posted point.
        PostAppMessage(window, WM_LBUTTONUP, 0, MakePointParam(lastX, lastY));
    }
    focused = newFocused;
    minimised = newMinimised;
    if (Active() != wasActive)
        PostAppMessage(window, WM_ACTIVATE, Active() ? WA_ACTIVE : WA_INACTIVE, 0);
}

void WindowInput::SetFocus(bool newFocused) { SetState(newFocused, minimised); }

void WindowInput::SetMinimised(bool newMinimised) { SetState(focused, newMinimised); }

void WindowInput::Key(int virtualKey, bool down, bool repeat)
{
    // Only codes 1 to 0xFF pass.
    if (virtualKey <= 0 || virtualKey > 0xFF || repeat)
        return;
    PostAppMessage(window, down ? WM_KEYDOWN : WM_KEYUP, uint32_t(virtualKey), 0);
}

void WindowInput::PostPoint(uint32_t message, int x, int y, uint32_t buttons)
{
    lastX = std::clamp(x, 0, width - 1);
    lastY = std::clamp(y, 0, height - 1);
    // A drag to x = -5 posts x = 0 and marks the pointer off the screen, so Wheel is ignored until
    // a move lands inside.
    pointerOnScreen = lastX == x && lastY == y;
    PostAppMessage(window, message, buttons, MakePointParam(lastX, lastY));
}

void WindowInput::ButtonDown(int x, int y, bool doubleClick)
{
    // A second press while held is dropped, so each down pairs with one up.
    if (held)
        return;
    held = true;
    PostPoint(doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, x, y);
}

void WindowInput::Move(int x, int y)
{
    if (held) {
        PostPoint(WM_MOUSEMOVE, x, y, MK_LBUTTON);
        return;
    }
    // A hover off the screen posts nothing and leaves lastX and lastY as they were.
    pointerOnScreen = x >= 0 && x < width && y >= 0 && y < height;
    if (pointerOnScreen && !WarpEcho(x, y))
        PostPoint(WM_MOUSEMOVE, x, y);
}

void WindowInput::Leave() { pointerOnScreen = false; }

void WindowInput::Wheel(int notches)
{
    if (notches == 0 || !pointerOnScreen)
        return;
    // Clamping the notches keeps the product within int16; the cast through uint16_t puts a
    // negative delta's bits in the high word.
    const int delta = std::clamp(notches, -(INT16_MAX / WHEEL_DELTA), INT16_MAX / WHEEL_DELTA) * WHEEL_DELTA;
    PostAppMessage(window, WM_MOUSEWHEEL, uint32_t(uint16_t(int16_t(delta))) << 16 | (held ? MK_LBUTTON : 0),
                   MakePointParam(lastX, lastY));
}

void WindowInput::Warped(int x, int y)
{
    // When full, the oldest warp is dropped by shifting the rest left.
    if (warpCount == MAX_WARPS) {
        std::copy(warps + 1, warps + MAX_WARPS, warps);
        warpCount--;
    }
    // Stored clamped, as Move looks for echoes only at positions inside the screen.
    warps[warpCount++] = {std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1)};
}

bool WindowInput::WarpEcho(int x, int y)
{
    for (int i = 0; i < warpCount; i++) {
        if (warps[i].x != x || warps[i].y != y)
            continue;
        // Echoes come in order: the warps before this one will not be echoed any more. This one
        // stays, as one warp may be reported twice (entering the window, then moving in it).
        std::copy(warps + i, warps + warpCount, warps);
        // With warps A, B, C and an echo of B (i = 1), the queue becomes B, C.
        warpCount -= i;
        return true;
    }
    return false;
}

void WindowInput::ButtonUp(int x, int y)
{
    // A release already sent on focus loss makes the later real up post nothing.
    if (!held)
        return;
    held = false;
    PostPoint(WM_LBUTTONUP, x, y);
}

void WindowInput::Close() { PostAppMessage(window, WM_CLOSE, 0, 0); }
