#pragma once
// A window's raw input turned into its messages by the handheld's rules: activation is sent only
// when it really changes (focus lost or minimised = inactive), the stylus is the left button (a
// move while it is held carries MK_LBUTTON, a move without it is a hover), a held button is
// released when focus is lost, the positions of presses and drags are clamped to the screen, a
// hover off the screen is dropped (the pointer left it), key repeats and keys without a code are
// dropped, and the moves that only echo a warp of the pointer are dropped too. The second press
// of a double click comes as WM_LBUTTONDBLCLK, and the wheel at the pointer as WM_MOUSEWHEEL.
#include "platform/Window.h"

class WindowInput {
public:
    // Input of the window, whose screen is width x height pixels.
    WindowInput(WindowHandle window, int width, int height);

    // Keyboard focus gained or lost.
    void SetFocus(bool focused);
    // Window minimised or restored.
    void SetMinimised(bool minimised);
    // A key went down or up; virtualKey 0 (a key the game has no code for) is ignored.
    void Key(int virtualKey, bool down, bool repeat);
    // Left button pressed at a screen position (any value: it is clamped); doubleClick: the
    // second press of a double click.
    void ButtonDown(int x, int y, bool doubleClick = false);
    // Pointer moved to a screen position.
    void Move(int x, int y);
    // The pointer left the window.
    void Leave();
    // The wheel turned by notches (positive away from the user) with the pointer where it was
    // last seen; nothing while the pointer is off the screen.
    void Wheel(int notches);
    // The program moved the pointer to a screen position: the move that reports it is not input.
    void Warped(int x, int y);
    // Left button released at a screen position.
    void ButtonUp(int x, int y);
    // The window's close button, or a signal asking the program to end.
    void Close();

    bool Active() const { return focused && !minimised; }
    bool Held() const { return held; }
    WindowHandle Window() const { return window; }

private:
    // Warps whose echo may still come; the oldest first.
    static constexpr int MAX_WARPS = 8;

    // True (and the warps before the one echoed forgotten) when (x, y) is a warp's echo.
    bool WarpEcho(int x, int y);
    void SetState(bool newFocused, bool newMinimised);
    void PostPoint(uint32_t message, int x, int y, uint32_t buttons = 0);

    WindowHandle window;
    int width;
    int height;
    bool focused = true;
    bool minimised = false;
    bool held = false;
    bool pointerOnScreen = false;
    int lastX = 0;
    int lastY = 0;
    struct Point {
        int x, y;
    };
    int warpCount = 0;
    Point warps[MAX_WARPS] = {};
};
