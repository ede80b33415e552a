#pragma once
// Windows and the message queue, shaped like the handheld's window system: one queue per process,
// filled by the window back end (SDL, or the headless one in tests) and emptied by the message
// loop, which dispatches each message to its window's procedure.
#include <cstdint>

class WindowBackend;

// A window; handles are never reused, so a message for a destroyed window is simply dropped.
using WindowHandle = uint32_t;
constexpr WindowHandle NO_WINDOW = 0;

enum WindowMessage : uint32_t {
    WM_ACTIVATE = 1, // wParam: WA_INACTIVE or WA_ACTIVE
    WM_CLOSE,        // the user (or a signal) asks to close the window
    WM_DESTROY,      // sent while the window is destroyed
    WM_KEYDOWN,      // wParam: virtual-key code; lParam: KEY_REPEAT_FLAG when the key was already down
    WM_KEYUP,        // wParam: virtual-key code
    WM_LBUTTONDOWN,  // lParam: stylus x in the low 16 bits, y in the high 16 bits
    WM_MOUSEMOVE,    // lParam: as WM_LBUTTONDOWN; wParam: MK_LBUTTON while the button is held
    WM_LBUTTONUP,    // lParam: as WM_LBUTTONDOWN
    WM_QUIT,         // ends the message loop; wParam: exit code
    WM_LBUTTONDBLCLK, // the second press of a double click, in place of its WM_LBUTTONDOWN; lParam: as that
    WM_MOUSEWHEEL,    // wParam: signed wheel delta in the high 16 bits (WHEEL_DELTA per notch, positive away
                      // from the user); lParam: the pointer's screen position, as WM_LBUTTONDOWN
};

constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t WA_ACTIVE = 1;
constexpr uint32_t KEY_REPEAT_FLAG = 1u << 30;
// WM_MOUSEMOVE's wParam bit of a move with the left button (the stylus) held.
constexpr uint32_t MK_LBUTTON = 0x0001;
// The wheel delta of one notch.
constexpr int WHEEL_DELTA = 120;

// The signed wheel delta of a WM_MOUSEWHEEL's wParam.
inline int WheelDelta(uint32_t wParam) { return int(int16_t(uint16_t(wParam >> 16))); }

// Packs a stylus position into a message's lParam.
inline uint32_t MakePointParam(int x, int y) { return uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16; }

struct Message {
    WindowHandle window = NO_WINDOW;
    uint32_t message = 0;
    uint32_t wParam = 0;
    uint32_t lParam = 0;
};

using WindowProc = intptr_t (*)(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam);

// Creates a visible window that shows width x height screen pixels; NO_WINDOW when it cannot.
WindowHandle CreateAppWindow(const char16_t* title, WindowProc proc, int width, int height);
// Sends WM_DESTROY to the window's procedure, then removes the window and its queued messages.
// False when the window does not exist (any more): destroying twice does nothing the second time.
bool DestroyAppWindow(WindowHandle window);
// True while the window exists and is not being destroyed.
bool IsAppWindow(WindowHandle window);
// True unless the last WM_ACTIVATE dispatched to the window made it inactive.
bool IsAppWindowActive(WindowHandle window);
// Restores and raises the window.
void RaiseAppWindow(WindowHandle window);
// Moves the system pointer to screen pixel (x, y) of the window, where the windowing system
// allows it; the move comes back as no message.
void WarpAppPointer(WindowHandle window, int x, int y);

// The longest time between the two presses of a double click, in milliseconds.
uint32_t GetDoubleClickTime();

// Queues a message for the window; messages for windows that do not exist are dropped.
void PostAppMessage(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam);
// Makes the next WaitMessage or PollMessage return WM_QUIT, ahead of any other message.
void PostQuitMessage(int exitCode);
// Takes the next message, blocking until one comes; false when it is WM_QUIT.
bool WaitMessage(Message& message);
// Takes the next message without blocking (WM_QUIT included); false when none waits.
bool PollMessage(Message& message);
// True when a message (WM_QUIT included) waits in the queue.
bool MessageWaiting();
// Hands the message to its window's procedure and returns the result; 0 for a gone window.
intptr_t DispatchAppMessage(const Message& message);
// The default handling: WM_CLOSE destroys the window (when it still exists), the rest nothing.
intptr_t DefaultWindowProc(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam);

// The back end in use: SDL unless a test installed another.
WindowBackend& CurrentWindowBackend();
// Installs a back end (null restores SDL); returns the previous one. Only while no window exists.
WindowBackend* SetWindowBackend(WindowBackend* backend);
