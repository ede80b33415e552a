// The SDL back end's X error handler on an Xvfb of the test's own: once another client destroyed
// our window, the errors of the requests about it, and every error on its connection, are
// ignored; every other error reaches the handler that was there before.
#include "platform/WindowBackend.h"
#include "tests/support/ChildCoverage.h"
#include "tests/support/SdlWindows.h"
#include "tests/support/Xvfb.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace {

const char TITLE[] = "Brambleton X error test";

int reportFd = -1;
XID ourWindow = 0;

// The handler before the back end's: every error it sees goes down the pipe as one line.
int ReportError(::Display*, XErrorEvent* error)
{
    const std::string code = error->error_code == BadWindow     ? "BadWindow"
                             : error->error_code == BadDrawable ? "BadDrawable"
                             : error->error_code == BadGC       ? "BadGC"
                             : error->error_code == BadPixmap   ? "BadPixmap"
                                                                : "error " + std::to_string(error->error_code);
    const std::string line = code + (error->resourceid == ourWindow ? " ours\n" : " other\n");
    const ssize_t written = write(reportFd, line.data(), line.size());
    (void)written;
    return 0;
}

// The top-level window of the title, as another client finds it.
XID FindWindow(::Display* display, const char* title)
{
    XID root = 0, parent = 0, found = 0;
    XID* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; i++) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::strcmp(name, title) == 0)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// Makes a GC and a pixmap on the drawable, on the connection, frees them and waits for the
// errors: when the drawable is not there, both fail to be made and then to be freed.
void MakeAndFreeOn(::Display* display, Drawable drawable)
{
    XFreeGC(display, XCreateGC(display, drawable, 0, nullptr));
    XFreePixmap(display, XCreatePixmap(display, drawable, 1, 1, 24));
    XSync(display, False);
}

// In the child: our window shown, destroyed by another client, drawn into and destroyed by us;
// before and after, that client names a window of its own that it destroyed. The exit status
// says how far it came.
[[noreturn]] void DestroyedByAnotherClient(const std::string& display)
{
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    XSetErrorHandler(&ReportError);
    WindowBackend& backend = SdlWindowBackend();
    const WindowHandle window = 1;
    const std::u16string title(std::begin(TITLE), std::end(TITLE) - 1);
    if (!backend.CreateWindow(window, title.c_str(), 240, 320) || !backend.OpenDisplay(window, 240, 320))
        _exit(2);
    const std::vector<uint16_t> red(240 * 320, 0xF800);
    backend.Present(window, red.data(), 240, 320);
    backend.PumpEvents(0);

    ::Display* other = XOpenDisplay(display.c_str());
    ::Display* ours = nullptr;
    SdlWindowTitled(TITLE, &ours);
    if (!other || !ours)
        _exit(3);
    // Errors on our window's connection while it is there are not ours to ignore.
    MakeAndFreeOn(ours, 0x1FFFFFFF);
    ourWindow = FindWindow(other, TITLE);
    if (!ourWindow)
        _exit(4);
    GC gc = XCreateGC(other, DefaultRootWindow(other), 0, nullptr);
    // A window of the other client's that it destroyed again.
    auto nameTheirGoneWindow = [&] {
        const XID theirs = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
        XDestroyWindow(other, theirs);
        XMapWindow(other, theirs);
        XFillRectangle(other, theirs, gc, 0, 0, 1, 1);
        XSync(other, False);
    };
    nameTheirGoneWindow();
    // Moved, then destroyed before the back end has seen either: SDL follows the move with a
    // query of the window's parent, which fails, and a request that names the parent it did not get.
    XMoveWindow(other, ourWindow, 30, 40);
    XDestroyWindow(other, ourWindow);
    XSync(other, False);
    // Requests that name the gone window, before its DestroyNotify is seen and after.
    XMapWindow(other, ourWindow);
    XFillRectangle(other, ourWindow, gc, 0, 0, 1, 1);
    XSync(other, False);
    backend.Present(window, red.data(), 240, 320);
    backend.PumpEvents(100);
    backend.Present(window, red.data(), 240, 320);
    // Once it is gone, what was made for it may be bad too, and is ignored like it.
    MakeAndFreeOn(ours, ourWindow);
    nameTheirGoneWindow();
    backend.DestroyWindow(window);
    XFreeGC(other, gc);
    XCloseDisplay(other);
    WriteChildCoverage();
    _exit(0);
}

} // namespace

TEST(SdlXErrors, OnlyTheErrorsOfOurWindowGoneAreIgnored)
{
    Xvfb xvfb;
    ASSERT_FALSE(xvfb.display.empty()) << "Xvfb did not start (package xvfb)";
    int status = 0;
    const std::vector<std::string> errors = LinesOfChild([&](int fd) {
        reportFd = fd;
        DestroyedByAnotherClient(xvfb.display);
    }, status);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_THAT(errors, ::testing::ElementsAre("BadDrawable other", "BadGC other", "BadDrawable other",
                                               "BadPixmap other", "BadWindow other",
                                               "BadDrawable other", "BadWindow other", "BadDrawable other"));
}
