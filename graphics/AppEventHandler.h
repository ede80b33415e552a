#pragma once
// The events an application receives from its window, in the order of its virtual table.

class AppEventHandler {
public:
    virtual ~AppEventHandler() = default;
    // Start hook, after the window and the display exist; false ends the run before the loop.
    virtual bool OnInitialize() = 0;
    // Stop hook, while the window is destroyed; runs exactly once per window.
    virtual void OnShutdown() = 0;
    // One frame; false ends the message loop.
    virtual bool Tick() = 0;
    // The window was deactivated.
    virtual void OnSuspend() = 0;
    // The window was activated.
    virtual void OnResume() = 0;
    // A key went down (never an auto-repeat); key is a virtual-key code.
    virtual void OnKeyDown(int key) = 0;
    // A key went up.
    virtual void OnKeyUp(int key) = 0;
    // The stylus touched the screen at (x, y) screen pixels.
    virtual void OnStylusDown(int x, int y) = 0;
    // The stylus moved while touching.
    virtual void OnStylusMove(int x, int y) = 0;
    // The stylus was lifted.
    virtual void OnStylusUp(int x, int y) = 0;
    // The mouse pointer moved to (x, y) without the stylus touching; nothing by default.
    virtual void OnPointerHover(int x, int y) { (void)x, (void)y; }
    // The second press of a double click at (x, y): a stylus press by default.
    virtual void OnStylusDoubleClick(int x, int y) { OnStylusDown(x, y); }
    // The mouse wheel turned by notches (positive away from the user) with the pointer at (x, y);
    // nothing by default.
    virtual void OnWheel(int x, int y, int notches) { (void)x, (void)y, (void)notches; }
};
