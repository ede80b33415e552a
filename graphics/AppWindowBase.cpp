/*
 * Routes window messages to the one registered AppWindowBase and turns them into AppEventHandler
 * hooks. The constructor registers the object as owner and the destructor unregisters it and
 * destroys any open window. CreateMainWindow claims the single instance under the class name
 * before it creates the window. MessageLoop then waits while inactive, dispatches pending
 * messages, and otherwise runs a Tick.
 */
#include "graphics/AppWindowBase.h"

#include <cstdio>

namespace {

// Only one owner at a time: the most recently constructed object replaces any earlier one.
AppWindowBase* windowOwner = nullptr;

} // namespace

intptr_t AppWindowProc(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    // Until CreateAppWindow returns, windowHandle is NO_WINDOW, so messages sent during creation
    // get only the default handling.
    if (windowOwner && window != NO_WINDOW && windowOwner->windowHandle == window)
        return windowOwner->HandleMessage(message, wParam, lParam);
    return DefaultWindowProc(window, message, wParam, lParam);
}

AppWindowBase::AppWindowBase() { windowOwner = this; }

AppWindowBase::~AppWindowBase()
{
    if (windowOwner == this)
        windowOwner = nullptr;
    // The derived parts are gone: the window goes without WM_DESTROY reaching them.
    WindowHandle window = windowHandle;
    // Clearing the handle first keeps AppWindowProc from routing this window's destruction
    // messages into hooks of the destroyed derived object.
    windowHandle = NO_WINDOW;
    DestroyAppWindow(window);
}

std::string AppWindowBase::ClassName() const
{
    char name[40];
    // Eight hex digits of the id: instanceId 255 gives a name ending in "_000000FF".
    snprintf(name, sizeof name, "BRAMBLETON_FRAMEWORK_%08X", unsigned(instanceId));
    return name;
}

bool AppWindowBase::CreateMainWindow(const char16_t* title, int width, int height)
{
    otherInstanceRunning = false;
    // A failed claim counts as another instance running, and no window is made.
    if (!instance.Acquire(ClassName(), programFolder)) {
        otherInstanceRunning = true;
        return false;
    }
    windowHandle = CreateAppWindow(title, AppWindowProc, width, height);
    if (windowHandle == NO_WINDOW)
        return false;
    instance.SetWindow(windowHandle);
    return true;
}

int AppWindowBase::MessageLoop()
{
    Message message;
    for (;;) {
        if (inactive) {
            // Nothing runs until the next message.
            if (!WaitMessage(message))
                break;
            // A false WaitMessage ends the loop.
            DispatchAppMessage(message);
            continue;
        }
        if (PollMessage(message)) {
            // WM_QUIT comes from the PostQuitMessage that WM_DESTROY handling sends.
            if (message.message == WM_QUIT)
                break;
            DispatchAppMessage(message);
            continue;
        }
        if (!Tick()) {
            // Destroying the window delivers WM_DESTROY through HandleMessage, which runs the stop
            // hook and posts the quit message.
            DestroyAppWindow(windowHandle);
            break;
        }
    }
    return 1;
}

intptr_t AppWindowBase::HandleMessage(uint32_t message, uint32_t wParam, uint32_t lParam)
{
    // Saved before the switch: WM_DESTROY clears windowHandle, but the default handling still
    // needs the real window.
    WindowHandle window = windowHandle;
    switch (message) {
    case WM_DESTROY:
        OnShutdown();
        // No message reaches the handler after the stop hook.
        windowHandle = NO_WINDOW;
        PostQuitMessage(0);
        break;
    case WM_ACTIVATE:
        // The low word of wParam holds the activation state.
        if ((wParam & 0xFFFF) == WA_INACTIVE) {
            inactive = 1;
            OnSuspend();
        } else {
            inactive = 0;
            OnResume();
        }
        break;
    case WM_CLOSE:
        DestroyAppWindow(window);
        break;
    case WM_KEYDOWN:
        if (!(lParam & KEY_REPEAT_FLAG))
            OnKeyDown(int(wParam));
        break;
    case WM_KEYUP:
        OnKeyUp(int(wParam));
        break;
    case WM_LBUTTONDOWN:
        // lParam packs x in its low 16 bits and y in its high 16: 0x00500020 gives x 32, y 80.
        OnStylusDown(int(lParam & 0xFFFF), int(lParam >> 16));
        break;
    case WM_MOUSEMOVE:
        if (wParam & MK_LBUTTON)
            OnStylusMove(int(lParam & 0xFFFF), int(lParam >> 16));
        else
            OnPointerHover(int(lParam & 0xFFFF), int(lParam >> 16));
        break;
    case WM_LBUTTONUP:
        OnStylusUp(int(lParam & 0xFFFF), int(lParam >> 16));
        break;
    case WM_LBUTTONDBLCLK:
        OnStylusDoubleClick(int(lParam & 0xFFFF), int(lParam >> 16));
        break;
    case WM_MOUSEWHEEL:
        // The division drops partial notches: a delta of less than one WHEEL_DELTA gives 0 and no
        // call, while -2 x WHEEL_DELTA gives -2.
        if (int notches = WheelDelta(wParam) / WHEEL_DELTA)
            OnWheel(int(lParam & 0xFFFF), int(lParam >> 16), notches);
        break;
    default:
        break;
    }
    // Every message, handled or not, also gets the default handling.
    return DefaultWindowProc(window, message, wParam, lParam);
}
