#pragma once
// A window back end without any screen, for tests: input is scripted through Input() (the same
// rules as the real back end) or posted as raw messages, the presented frame is kept for reading,
// and a wait on an empty queue runs the test's onWait hook instead of blocking.
#include "platform/WindowBackend.h"
#include "platform/WindowInput.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class HeadlessBackend : public WindowBackend {
public:
    HeadlessBackend();
    ~HeadlessBackend() override;

    // Input of the newest window (of no window before one exists).
    WindowInput& Input() { return *input; }
    // The newest window created, whether or not it still exists.
    WindowHandle Window() const { return window; }

    // Runs when the message loop would block with nothing queued; it scripts what comes next. When
    // it posts nothing the window is sent WM_CLOSE, so that a test can never hang.
    std::function<void()> onWait;

    // Make the next CreateWindow or OpenDisplay fail.
    bool failCreateWindow = false;
    bool failOpenDisplay = false;

    // What the program did.
    int windowsCreated = 0;
    int windowsDestroyed = 0;
    int raises = 0;
    int waits = 0;
    int presents = 0;
    // Set by a test as the window system would on an expose or a resize; PictureLost takes it.
    bool pictureLost = false;
    bool starved = false;
    uint32_t doubleClickMs = 500; // what DoubleClickTime reports
    bool displayOpen = false;
    std::vector<std::pair<int, int>> warps; // the pointer warps, in screen pixels
    std::vector<uint16_t> presented; // the last presented frame
    int presentedWidth = 0;
    int presentedHeight = 0;

    bool CreateWindow(WindowHandle window, const char16_t* title, int width, int height) override;
    void DestroyWindow(WindowHandle window) override;
    void RaiseWindow(WindowHandle window) override;
    void WarpPointer(WindowHandle window, int x, int y) override;
    void PumpEvents(uint32_t waitMs) override;
    bool OpenDisplay(WindowHandle window, int width, int height) override;
    void Present(WindowHandle window, const uint16_t* pixels, int width, int height) override;
    bool PictureLost(WindowHandle window) override;
    uint32_t DoubleClickTime() override { return doubleClickMs; }
    void CloseDisplay(WindowHandle window) override;

private:
    WindowHandle window = NO_WINDOW;
    std::unique_ptr<WindowInput> input;
};
