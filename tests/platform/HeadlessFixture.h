/*
 * Gives each test a headless window back end in place of the current one, and windows whose
 * procedure records each message it receives as a short line of text. SetUp installs the back end
 * and clears the shared log. Drain dispatches the queue and hands back the lines gathered so far.
 * TearDown destroys the windows the test made, empties the queue and puts the previous back end
 * back, so windows must be made through MakeWindow to be destroyed there.
 */
#pragma once
// Installs the headless window back end for one test and drains what the test left queued.
#include "platform/Window.h"
#include "platform/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = SetWindowBackend(&headless);
        log.clear();
    }
    void TearDown() override
    {
        for (WindowHandle window : created)
            DestroyAppWindow(window);
        // Whatever is still queued is polled away, so none of it reaches the next test.
        Message message;
        while (PollMessage(message)) {
        }
        SetWindowBackend(previous);
    }

    // A window whose procedure logs what reaches it.
    WindowHandle MakeWindow(int width = 240, int height = 320)
    {
        WindowHandle window = CreateAppWindow(u"test", &HeadlessTest::Proc, width, height);
        created.push_back(window);
        return window;
    }

    // Dispatches every queued message; returns the log of what reached the procedure.
    std::vector<std::string> Drain()
    {
        Message message;
        // Stops at WM_QUIT; anything queued after it stays until TearDown.
        while (PollMessage(message) && message.message != WM_QUIT)
            DispatchAppMessage(message);
        std::vector<std::string> result;
        result.swap(log);
        return result;
    }

    static intptr_t Proc(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam)
    {
        char line[64];
        // lParam carries x in its low 16 bits and y in its high 16.
        int x = int(lParam & 0xFFFF);
        int y = int(lParam >> 16);
        switch (message) {
        case WM_ACTIVATE:
            snprintf(line, sizeof line, "activate %u", wParam);
            break;
        case WM_CLOSE:
            snprintf(line, sizeof line, "close");
            break;
        case WM_DESTROY:
            snprintf(line, sizeof line, "destroy");
            break;
        case WM_KEYDOWN:
            snprintf(line, sizeof line, "down %u%s", wParam, lParam & KEY_REPEAT_FLAG ? " repeat" : "");
            break;
        case WM_KEYUP:
            snprintf(line, sizeof line, "up %u", wParam);
            break;
        case WM_LBUTTONDOWN:
            snprintf(line, sizeof line, "press %d %d", x, y);
            break;
        case WM_MOUSEMOVE:
            snprintf(line, sizeof line, "%s %d %d", wParam & MK_LBUTTON ? "move" : "hover", x, y);
            break;
        case WM_LBUTTONUP:
            snprintf(line, sizeof line, "release %d %d", x, y);
            break;
        case WM_LBUTTONDBLCLK:
            snprintf(line, sizeof line, "double click %d %d", x, y);
            break;
        case WM_MOUSEWHEEL:
            // The wheel delta is divided by WHEEL_DELTA, so the log shows whole notches.
            snprintf(line, sizeof line, "wheel %d %d %d%s", WheelDelta(wParam) / WHEEL_DELTA, x, y,
                     wParam & MK_LBUTTON ? " held" : "");
            break;
        default:
            snprintf(line, sizeof line, "message %u", message);
            break;
        }
        log.push_back(line);
        return DefaultWindowProc(window, message, wParam, lParam);
    }

    HeadlessBackend headless;
    WindowBackend* previous = nullptr;
    std::vector<WindowHandle> created;
    // Static because Proc is a plain callback with no pointer to the fixture. SetUp clears it and
    // Drain swaps it out.
    static inline std::vector<std::string> log;
};
