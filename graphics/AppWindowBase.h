#pragma once
// The application's main window: the single-instance check, the window itself, the message loop
// (frames only when no message waits, none at all while inactive) and the translation of window
// messages into the AppEventHandler operations.
#include "graphics/AppEventHandler.h"
#include "graphics/ScreenSize.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"

#include <cstdint>
#include <string>

class AppWindowBase : public AppEventHandler {
public:
    // Registers this object as the process's window owner, to which AppWindowProc routes.
    AppWindowBase();
    // Destroys a window still open without running the stop hook, and unregisters.
    ~AppWindowBase() override;
    AppWindowBase(const AppWindowBase&) = delete;
    AppWindowBase& operator=(const AppWindowBase&) = delete;

    // Claims the single instance and creates the main window showing a width x height screen;
    // false when another instance runs (it was asked to raise its window) or no window can be made.
    bool CreateMainWindow(const char16_t* title, int width = SCREEN_WIDTH, int height = SCREEN_HEIGHT);
    // Dispatches messages and runs a frame (Tick) whenever none waits, until the quit message or a
    // false Tick, which destroys the window; always 1.
    int MessageLoop();
    // Handles one message of the main window, then the default handling.
    intptr_t HandleMessage(uint32_t message, uint32_t wParam, uint32_t lParam);

    // Moves the system pointer to screen pixel (x, y) of the main window, where it can be moved.
    void MovePointer(int x, int y) { WarpAppPointer(windowHandle, x, y); }

    // The window class name "BRAMBLETON_FRAMEWORK_%08X" of the instance id.
    std::string ClassName() const;

    WindowHandle windowHandle = NO_WINDOW;
    uint8_t inactive = 0;
    uint32_t instanceId = 0;
    // The folder that names the single instance; empty means the executable's folder.
    std::string programFolder;
    // Set when CreateMainWindow found another instance running.
    bool otherInstanceRunning = false;

private:
    SingleInstance instance;
};

// The window procedure: the owner's HandleMessage for its own window, else the default.
intptr_t AppWindowProc(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam);
