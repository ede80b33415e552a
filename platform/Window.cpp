/*
 * Keeps the windows and one message queue in file-level state, shared by every call. Back ends
 * post events through PostAppMessage while Pump runs. WaitMessage and PollMessage take a pending
 * quit first, then queued messages, and DispatchAppMessage hands each message to its window's
 * procedure. Handles come from a counter that is never reset, so a stale handle matches no record.
 */
#include "platform/Window.h"

#include "platform/SingleInstance.h"
#include "platform/WindowBackend.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace {

struct WindowRecord {
    WindowHandle handle;
    WindowProc proc;
    bool active;
    // Set during DestroyAppWindow, so calls made from WM_DESTROY already treat the window as gone.
    bool destroying;
};

// How long one wait of the back end lasts before the instance requests are served again.
constexpr uint32_t WAIT_SLICE_MS = 100;

std::vector<WindowRecord> windows;
std::deque<Message> queue;
bool quitPending = false;
int quitCode = 0;
// Starts at 1 because 0 is NO_WINDOW.
WindowHandle nextHandle = 1;
WindowBackend* backend = nullptr;

WindowRecord* Find(WindowHandle window)
{
    for (WindowRecord& record : windows)
        if (record.handle == window)
            return &record;
    return nullptr;
}

bool Take(Message& message)
{
    if (quitPending) {
        quitPending = false;
        // The quit message has no window; the exit code travels in wParam.
        message = {NO_WINDOW, WM_QUIT, uint32_t(quitCode), 0};
        return true;
    }
    if (queue.empty())
        return false;
    message = queue.front();
    queue.pop_front();
    return true;
}

void Pump(uint32_t waitMs)
{
    CurrentWindowBackend().PumpEvents(waitMs);
    // Instance requests are served after every pump, including a pump that times out with no
    // events.
    PollInstanceRequests();
}

} // namespace

WindowBackend& CurrentWindowBackend() { return backend ? *backend : SdlWindowBackend(); }

WindowBackend* SetWindowBackend(WindowBackend* newBackend)
{
    WindowBackend* previous = backend;
    backend = newBackend;
    return previous;
}

WindowHandle CreateAppWindow(const char16_t* title, WindowProc proc, int width, int height)
{
    // The queue is cleared only when no window exists.
    if (windows.empty()) {
        // A first window starts a fresh queue: nothing of an earlier loop carries over.
        queue.clear();
        quitPending = false;
    }
    // The handle is used up even when the back end fails.
    WindowHandle handle = nextHandle++;
    if (!CurrentWindowBackend().CreateWindow(handle, title ? title : u"", width, height))
        return NO_WINDOW;
    windows.push_back({handle, proc, true, false});
    return handle;
}

bool DestroyAppWindow(WindowHandle window)
{
    WindowRecord* record = Find(window);
    if (!record || record->destroying)
        return false;
    record->destroying = true;
    if (record->proc)
        record->proc(window, WM_DESTROY, 0, 0);
    CurrentWindowBackend().DestroyWindow(window);
    // Erases by handle, not through record: the procedure may have created windows, which can move
    // the vector's elements.
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [window](const WindowRecord& r) { return r.handle == window; }),
                  windows.end());
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [window](const Message& m) { return m.window == window; }),
                queue.end());
    return true;
}

bool IsAppWindow(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record && !record->destroying;
}

bool IsAppWindowActive(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record && record->active;
}

void RaiseAppWindow(WindowHandle window)
{
    if (IsAppWindow(window))
        CurrentWindowBackend().RaiseWindow(window);
}

void WarpAppPointer(WindowHandle window, int x, int y)
{
    if (IsAppWindow(window))
        CurrentWindowBackend().WarpPointer(window, x, y);
}

uint32_t GetDoubleClickTime() { return CurrentWindowBackend().DoubleClickTime(); }

void PostAppMessage(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    if (IsAppWindow(window))
        queue.push_back({window, message, wParam, lParam});
}

void PostQuitMessage(int exitCode)
{
    quitPending = true;
    quitCode = exitCode;
}

bool WaitMessage(Message& message)
{
    // Waits in 100 ms slices, so instance requests are served even while no event arrives.
    while (!Take(message))
        Pump(WAIT_SLICE_MS);
    return message.message != WM_QUIT;
}

bool PollMessage(Message& message)
{
    if (Take(message))
        return true;
    // Pumps once, without waiting, before giving up.
    Pump(0);
    return Take(message);
}

bool MessageWaiting() { return quitPending || !queue.empty(); }

intptr_t DispatchAppMessage(const Message& message)
{
    WindowRecord* record = Find(message.window);
    if (!record || record->destroying)
        return 0;
    if (message.message == WM_ACTIVATE)
        record->active = (message.wParam & 0xFFFF) != WA_INACTIVE;
    // Copied before the call, since the procedure may change the window list.
    WindowProc proc = record->proc;
    return proc ? proc(message.window, message.message, message.wParam, message.lParam)
                : DefaultWindowProc(message.window, message.message, message.wParam, message.lParam);
}

intptr_t DefaultWindowProc(WindowHandle window, uint32_t message, uint32_t, uint32_t)
{
    if (message == WM_CLOSE)
        DestroyAppWindow(window);
    return 0;
}
