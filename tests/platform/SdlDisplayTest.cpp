// The SDL back end's window surface on an Xvfb of the test's own, with and without shared
// memory: what reaches the X server, read back from it, and what is sent, seen through SDL's own
// calls, which the test program takes over (and can refuse).
#include "platform/Window.h"
#include "platform/WindowBackend.h"
#include "tests/support/ChildCoverage.h"
#include "tests/support/NextCall.h"
#include "tests/support/SdlWindows.h"
#include "tests/support/Xvfb.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <X11/Xutil.h>

namespace {

// What the back end sent through SDL: each call's rectangles (none for the whole window).
struct Sends {
    bool refuseNext = false;
    std::vector<std::vector<SDL_Rect>> calls;
} sends;

} // namespace

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count)
{
    sends.calls.emplace_back(rects, rects + count);
    if (std::exchange(sends.refuseNext, false))
        return SDL_SetError("refused by the test");
    static const auto next = NextCall<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    return next(window, rects, count);
}

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window)
{
    sends.calls.emplace_back();
    if (std::exchange(sends.refuseNext, false))
        return SDL_SetError("refused by the test");
    static const auto next = NextCall<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    return next(window);
}

namespace {

const char TITLE[] = "Brambleton display test";
constexpr int WIDTH = 240, HEIGHT = 320;
// The window's size once resized: the screen at twice its size, with borders of 60 and 30.
constexpr int WINDOW_WIDTH = 600, WINDOW_HEIGHT = 700, LEFT = 60, TOP = 30;

int reportFd = -1;

void Report(const std::string& line)
{
    const std::string text = line + "\n";
    const ssize_t written = write(reportFd, text.data(), text.size());
    (void)written;
}

uint32_t Rgb(uint16_t c)
{
    const uint32_t r = c >> 11, g = c >> 5 & 63, b = c & 31;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// "ok" when the X server holds the frame, scaled by two in black borders; else what is wrong.
std::string Shown(::Display* display, ::Window window, const std::vector<uint16_t>& frame)
{
    XImage* image = XGetImage(display, window, 0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, AllPlanes, ZPixmap);
    if (!image)
        return "no image";
    size_t wrong = 0;
    std::string first;
    for (int y = 0; y < WINDOW_HEIGHT; y++)
        for (int x = 0; x < WINDOW_WIDTH; x++) {
            const int sx = (x - LEFT) / 2, sy = (y - TOP) / 2;
            const bool inside = x >= LEFT && y >= TOP && sx < WIDTH && sy < HEIGHT;
            const uint32_t want = inside ? Rgb(frame[size_t(sy) * WIDTH + size_t(sx)]) : 0;
            const uint32_t got = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
            if (got != want && wrong++ == 0) {
                char text[96];
                snprintf(text, sizeof text, ", the first at (%d, %d): %06X for %06X", x, y, got, want);
                first = text;
            }
        }
    XDestroyImage(image);
    return wrong ? std::to_string(wrong) + " wrong pixels" + first : "ok";
}

std::string Rects(const std::vector<std::vector<SDL_Rect>>& calls)
{
    std::string text;
    for (const std::vector<SDL_Rect>& call : calls) {
        text += text.empty() ? "" : "; ";
        if (call.empty())
            text += "whole";
        for (const SDL_Rect& r : call)
            text += std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
                    std::to_string(r.h) + (&r == &call.back() ? "" : " ");
    }
    return text;
}

// Changes pixels first to first + count - 1 of a row.
void Change(std::vector<uint16_t>& frame, int row, int first, int count, uint16_t colour)
{
    for (int x = first; x < first + count; x++)
        frame[size_t(row) * WIDTH + size_t(x)] = colour;
}

// In the child: the window, resized with borders, its surface filled with a pattern before the
// first frame; then frames, each checked in the X server.
[[noreturn]] void ShowFrames(const std::string& displayName)
{
    setenv("DISPLAY", displayName.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("BRAMBLETON_DISPLAY");
    SetWindowBackend(nullptr);
    const std::u16string title(std::begin(TITLE), std::end(TITLE) - 1);
    const WindowHandle handle = CreateAppWindow(title.c_str(), nullptr, WIDTH, HEIGHT);
    WindowBackend& backend = CurrentWindowBackend();
    if (handle == NO_WINDOW || !backend.OpenDisplay(handle, WIDTH, HEIGHT))
        _exit(2);
    ::Display* ours = nullptr;
    ::Window xWindow = 0;
    SDL_Window* window = SdlWindowTitled(TITLE, &ours, &xWindow);
    ::Display* other = XOpenDisplay(displayName.c_str());
    if (!window || !other)
        _exit(3);
    SDL_SetWindowSize(window, WINDOW_WIDTH, WINDOW_HEIGHT);
    Message message;
    for (int i = 0; i < 5; i++) {
        backend.PumpEvents(20);
        while (PollMessage(message)) {
        }
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->w != WINDOW_WIDTH || surface->h != WINDOW_HEIGHT)
        _exit(4);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 0, 255));

    std::vector<uint16_t> frame(size_t(WIDTH) * HEIGHT);
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++)
            frame[size_t(y) * WIDTH + size_t(x)] = uint16_t((x * 0x0841 + y * 0x1003) & 0xFFFF);
    auto present = [&](const char* what) {
        sends.calls.clear();
        backend.Present(handle, frame.data(), WIDTH, HEIGHT);
        Report(std::string(what) + ": " + Rects(sends.calls) + ": " + Shown(other, xWindow, frame));
    };
    present("first");
    Change(frame, 10, 5, 5, 0xF800);
    Change(frame, 11, 5, 5, 0x07E0);
    Change(frame, 100, 200, 3, 0x001F);
    present("changed");
    // A refused send: the window keeps the last frame, and the next one goes out whole.
    const std::vector<uint16_t> kept = frame;
    Change(frame, 150, 0, 100, 0xFFFF);
    sends.refuseNext = true;
    backend.Present(handle, frame.data(), WIDTH, HEIGHT);
    Report("refused: " + Shown(other, xWindow, kept));
    Change(frame, 200, 30, 1, 0xFFE0);
    present("after the refusal");

    // A surface that must be locked to be drawn in: run-length encoded by a blit from it.
    SDL_Surface* copy = SDL_CreateRGBSurfaceWithFormat(0, WINDOW_WIDTH, WINDOW_HEIGHT, 32, surface->format->format);
    SDL_SetColorKey(surface, SDL_TRUE, SDL_MapRGB(surface->format, 1, 2, 3));
    SDL_SetSurfaceRLE(surface, 1);
    SDL_BlitSurface(surface, nullptr, copy, nullptr);
    Report(std::string("must lock: ") + (SDL_MUSTLOCK(surface) ? "yes" : "no"));
    Change(frame, 300, 100, 40, 0x0000);
    present("locked");
    // Unlocked again, and encoded from what was drawn.
    SDL_FillRect(copy, nullptr, SDL_MapRGB(copy->format, 1, 2, 3));
    SDL_BlitSurface(surface, nullptr, copy, nullptr);
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(copy->pixels) +
                                                        size_t(TOP + 300 * 2) * size_t(copy->pitch));
    Report("after: " + std::to_string(surface->locked) + (row[LEFT + 120 * 2] & 0xFFFFFF ? " stale" : " drawn"));
    SDL_FreeSurface(copy);

    // The wheel, turned each way with the pointer over screen pixel (20, 15).
    const std::string id = std::to_string(xWindow);
    if (system(("xdotool mousemove --window " + id + " 100 60 click 4 click 5").c_str()) != 0)
        _exit(5);
    for (int i = 0, wheels = 0; i < 100 && wheels < 2; i++) {
        backend.PumpEvents(20);
        while (PollMessage(message))
            if (message.message == WM_MOUSEWHEEL) {
                wheels++;
                Report("wheel " + std::to_string(WheelDelta(message.wParam)) + " at " +
                       std::to_string(message.lParam & 0xFFFF) + "," + std::to_string(message.lParam >> 16));
            }
    }
    DestroyAppWindow(handle);
    XCloseDisplay(other);
    WriteChildCoverage();
    _exit(0);
}

} // namespace

TEST(SdlDisplay, TheWindowSurfaceSendsWhatChangedAndTheWholeWindowWhenItMust)
{
    // The frame scaled by two: a change of pixels 5-9 in rows 10 and 11 and of 200-202 in row 100
    // is sent as two rectangles; after a refused send, the whole window.
    const std::vector<std::string> expected = {
        "first: whole: ok",
        "changed: 70,50 10x4 460,230 6x2: ok",
        "refused: ok",
        "after the refusal: whole: ok",
        "must lock: yes",
        "locked: 260,630 80x2: ok",
        "after: 0 drawn",
        "wheel 120 at 20,15",
        "wheel -120 at 20,15",
    };
    struct Case {
        const char* what;
        std::vector<std::string> more; // Xvfb's further arguments
    };
    const Case cases[] = {{"shared memory", {}}, {"no shared memory", {"-extension", "MIT-SHM"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Xvfb xvfb("800x800x24", c.more);
        ASSERT_FALSE(xvfb.display.empty()) << "Xvfb did not start (package xvfb)";
        int status = 0;
        const std::vector<std::string> lines = LinesOfChild([&](int fd) {
            reportFd = fd;
            ShowFrames(xvfb.display);
        }, status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_THAT(lines, ::testing::ElementsAreArray(expected));
    }
}
