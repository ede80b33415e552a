#pragma once
// The interface of the program's two screens (the menu and the game), which the screen switcher
// makes current in turn. Every result but NextScreen's is ignored by the switcher.
class GameApplication;

// Next-screen codes.
enum ScreenCode : int {
    SCREEN_STAY = 0,
    SCREEN_MENU = 1,
    SCREEN_GAME = 2,
    SCREEN_QUIT = 3,
};

class Screen {
public:
    virtual ~Screen() = default;
    // Builds the screen as it becomes current; the next-screen code goes back to SCREEN_STAY.
    virtual int Enter() = 0;
    // Tears down what Enter built.
    virtual int Leave() = 0;
    // Draws into the screen surface inside an open display frame.
    virtual int Draw() = 0;
    // A key (virtual-key code) was released.
    virtual int OnKeyUp(int key) = 0;
    // A key was pressed; auto-repeats never arrive.
    virtual int OnKeyDown(int key) = 0;
    // The pending code: SCREEN_STAY, SCREEN_MENU, SCREEN_GAME or SCREEN_QUIT.
    virtual int NextScreen() = 0;
    // The window was deactivated.
    virtual int OnSuspend() = 0;
    // The window was activated.
    virtual int OnResume() = 0;
    // The work of one frame.
    virtual int Update(GameApplication* app) = 0;
    // The stylus touched the screen at (x, y) screen pixels.
    virtual int OnStylusDown(int x, int y) = 0;
    // The stylus was lifted.
    virtual int OnStylusUp(int x, int y) = 0;
    // The stylus moved while touching.
    virtual int OnStylusMove(int x, int y) = 0;
    // The mouse pointer moved without the stylus touching; nothing by default.
    virtual int OnPointerHover(int x, int y)
    {
        (void)x, (void)y;
        return 0;
    }
    // The second press of a double click: a stylus press by default.
    virtual int OnStylusDoubleClick(int x, int y) { return OnStylusDown(x, y); }
    // The mouse wheel turned by notches (positive away from the user) with the pointer at (x, y);
    // nothing by default.
    virtual int OnWheel(int x, int y, int notches)
    {
        (void)x, (void)y, (void)notches;
        return 0;
    }
};
