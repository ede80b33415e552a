#include "platform/FrameChange.h"
#include "platform/Utf8.h"
#include "platform/WindowBackend.h"
#include "platform/sdl/SdlInput.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

// The window starts at this many window pixels per screen pixel.
constexpr int INITIAL_SCALE = 2;

// How the back buffer reaches the window.
enum class DisplayPath {
    Surface,  // our own scaling into the window surface: no GL stack at all
    Renderer, // an SDL renderer with a streaming texture
};

// BRAMBLETON_DISPLAY=renderer|surface picks the path; the surface is the default (it starts
// faster, needs less memory and costs less per frame on a machine without a GPU). Any other
// value is given back as bad.
DisplayPath ChosenDisplayPath(const char*& bad)
{
    const char* asked = SDL_getenv("BRAMBLETON_DISPLAY");
    bad = nullptr;
    if (asked && !SDL_strcasecmp(asked, "renderer"))
        return DisplayPath::Renderer;
    if (asked && *asked && SDL_strcasecmp(asked, "surface"))
        bad = asked;
    return DisplayPath::Surface;
}

// An RGB565 value in a surface's pixel format, for every one of the 65,536 values.
class PixelTable {
public:
    const uint32_t* For(const SDL_PixelFormat* format)
    {
        if (format->format != tableFormat) {
            table.resize(65536);
            for (uint32_t c = 0; c < 65536; c++) {
                const uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
                table[c] = SDL_MapRGB(format, Uint8(r << 3 | r >> 2), Uint8(g << 2 | g >> 4), Uint8(b << 3 | b >> 2));
            }
            tableFormat = format->format;
        }
        return table.data();
    }

private:
    std::vector<uint32_t> table;
    Uint32 tableFormat = SDL_PIXELFORMAT_UNKNOWN;
};

// Draws the area of the width x height pixels into the surface, scaled and placed as the layout
// says; the surface holds 2 or 4 bytes per pixel.
template <class Pixel>
void ScaleInto(SDL_Surface* target, const ScreenLayout& layout, const uint16_t* pixels, int width,
               const FrameArea& area, const uint32_t* table)
{
    auto* base = static_cast<uint8_t*>(target->pixels);
    const int scale = layout.scale;
    const int rowBytes = area.width * scale * int(sizeof(Pixel));
    for (int y = area.y; y < area.y + area.height; y++) {
        auto* row = reinterpret_cast<Pixel*>(base + size_t(layout.y + y * scale) * size_t(target->pitch)) + layout.x +
                    area.x * scale;
        const uint16_t* source = pixels + size_t(y) * size_t(width) + size_t(area.x);
        Pixel* out = row;
        for (int x = 0; x < area.width; x++) {
            const Pixel p = Pixel(table[source[x]]);
            for (int k = 0; k < scale; k++)
                *out++ = p;
        }
        for (int k = 1; k < scale; k++)
            std::memcpy(reinterpret_cast<uint8_t*>(row) + size_t(k) * size_t(target->pitch), row, size_t(rowBytes));
    }
}

// Black around the screen's rectangle.
void FillBorders(SDL_Surface* target, const ScreenLayout& layout)
{
    const int right = layout.x + layout.width * layout.scale;
    const int bottom = layout.y + layout.height * layout.scale;
    const SDL_Rect borders[4] = {
        {0, 0, target->w, layout.y},
        {0, bottom, target->w, target->h - bottom},
        {0, layout.y, layout.x, bottom - layout.y},
        {right, layout.y, target->w - right, bottom - layout.y},
    };
    for (const SDL_Rect& r : borders)
        if (r.w > 0 && r.h > 0)
            SDL_FillRect(target, &r, SDL_MapRGB(target->format, 0, 0, 0));
}

#if defined(SDL_VIDEO_DRIVER_X11)
XErrorHandler previousXErrorHandler = nullptr;

// An X window of ours, from its creation until SDL's destruction of it has been answered.
struct OwnXWindow {
    ::Display* display;
    XID window;
    bool gone; // destroyed by another client
};
std::vector<OwnXWindow> ownXWindows;

// Marks the X window gone when it is ours; false when it is not.
bool XWindowGone(XID window)
{
    bool ours = false;
    for (OwnXWindow& own : ownXWindows)
        if (own.window == window)
            own.gone = ours = true;
    return ours;
}

// Another client may destroy our window at any time. The requests that still name it, or what
// was made for it since (a GC, an image or a pixmap made on a window already gone, and then used
// or freed), fail from then on up to SDL's own destruction of it; they must fail harmlessly, as
// the window's close, instead of ending the program. Our window is bad only once it is gone, its
// errors may come before its DestroyNotify is seen, and from then on every error on its
// connection is one of its going. Every other error goes on as before.
int IgnoreGoneWindowErrors(::Display* display, XErrorEvent* error)
{
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) && XWindowGone(error->resourceid))
        return 0;
    for (const OwnXWindow& own : ownXWindows)
        if (own.gone && own.display == display)
            return 0;
    return previousXErrorHandler ? previousXErrorHandler(display, error) : 0;
}

// The X display and window of an SDL window; null when it is not an X11 window.
::Display* X11WindowOf(SDL_Window* window, XID& xWindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    xWindow = info.info.x11.window;
    return info.info.x11.display;
}

// Holds every other client of the X server off while it lives.
class ServerGrab {
public:
    explicit ServerGrab(::Display* display)
        : display(display)
    {
        if (display)
            XGrabServer(display);
    }
    ~ServerGrab()
    {
        if (display) {
            XUngrabServer(display);
            XFlush(display);
        }
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

private:
    ::Display* display;
};

// False when the X window is gone; its error, if any, is one of IgnoreGoneWindowErrors'.
bool XWindowThere(::Display* display, XID window)
{
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    return XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth) != 0;
}
#endif

std::string TitleText(const char16_t* title)
{
    std::string text;
    if (!Utf16ToUtf8(title, std::char_traits<char16_t>::length(title), text))
        text.clear();
    return text;
}

class SdlBackend : public WindowBackend {
public:
    // SDL's double-click time when no hint sets another.
    static constexpr uint32_t DEFAULT_DOUBLE_CLICK_MS = 500;

    bool CreateWindow(WindowHandle handle, const char16_t* title, int width, int height) override
    {
        if (!StartVideo())
            return false;
        auto native = std::make_unique<Native>(handle, width, height);
        native->window = SDL_CreateWindow(TitleText(title).c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          width * INITIAL_SCALE, height * INITIAL_SCALE,
                                          SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
        if (!native->window) {
            fprintf(stderr, "%s: cannot create a window: %s\n", program_invocation_short_name, SDL_GetError());
            StopVideoWhenUnused();
            return false;
        }
        native->id = SDL_GetWindowID(native->window);
        WatchNativeWindow(*native);
        SDL_SetWindowMinimumSize(native->window, width, height);
        windows.push_back(std::move(native));
        return true;
    }

    void DestroyWindow(WindowHandle handle) override
    {
        for (size_t i = 0; i < windows.size(); i++) {
            if (windows[i]->handle != handle)
                continue;
            Native& native = *windows[i];
#if defined(SDL_VIDEO_DRIVER_X11)
            XID xWindow = 0;
            ::Display* x11 = X11WindowOf(native.window, xWindow);
#endif
            CloseRenderer(native);
            SDL_DestroyWindow(native.window);
#if defined(SDL_VIDEO_DRIVER_X11)
            // The errors of the requests that named the window, gone perhaps without its
            // DestroyNotify seen yet, come in now, while they are still ignored.
            if (x11) {
                XSync(x11, False);
                std::erase_if(ownXWindows, [&](const OwnXWindow& own) { return own.window == xWindow; });
            }
#endif
            windows.erase(windows.begin() + ptrdiff_t(i));
            break;
        }
        StopVideoWhenUnused();
    }

    void RaiseWindow(WindowHandle handle) override
    {
        if (Native* native = Find(handle)) {
            SDL_RestoreWindow(native->window);
            SDL_RaiseWindow(native->window);
        }
    }

    void WarpPointer(WindowHandle handle, int x, int y) override
    {
        if (Native* native = Find(handle))
            WarpSdlPointer(native->window, native->input, native->width, native->height, x, y);
    }

    void PumpEvents(uint32_t waitMs) override
    {
        if (!videoUp)
            return;
        SDL_Event event;
        bool got = waitMs > 0 ? SDL_WaitEventTimeout(&event, int(waitMs)) != 0 : SDL_PollEvent(&event) != 0;
        while (got) {
            Handle(event);
            got = SDL_PollEvent(&event) != 0;
        }
    }

    bool OpenDisplay(WindowHandle handle, int width, int height) override
    {
        Native* native = Find(handle);
        if (!native)
            return false;
        CloseRenderer(*native);
        native->textureWidth = width;
        native->textureHeight = height;
        const char* bad = nullptr;
        const bool surface = ChosenDisplayPath(bad) == DisplayPath::Surface && OpenSurface(*native);
        if (bad)
            fprintf(stderr, "%s: BRAMBLETON_DISPLAY is \"renderer\" or \"surface\", not \"%s\"; using the %s\n",
                    program_invocation_short_name, bad, surface ? "window surface" : "renderer");
        if (surface)
            return true;
        // No vsync: the framework paces the frames itself.
        native->renderer = SDL_CreateRenderer(native->window, -1, 0);
        if (!native->renderer)
            native->renderer = SDL_CreateRenderer(native->window, -1, SDL_RENDERER_SOFTWARE);
        // A renderer that needs another kind of window (OpenGL) has SDL make the native one anew.
        WatchNativeWindow(*native);
        if (native->renderer)
            native->texture = SDL_CreateTexture(native->renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                                width, height);
        if (!native->texture) {
            fprintf(stderr, "%s: cannot draw into the window: %s\n", program_invocation_short_name, SDL_GetError());
            CloseRenderer(*native);
            return false;
        }
        SDL_SetTextureScaleMode(native->texture, SDL_ScaleModeNearest);
        return true;
    }

    void Present(WindowHandle handle, const uint16_t* pixels, int width, int height) override
    {
        Native* native = Find(handle);
        if (!native || width != native->textureWidth || height != native->textureHeight)
            return;
        const size_t count = size_t(width) * size_t(height);
        std::vector<FrameArea> changed;
        if (native->useSurface) {
            // Only what changed since the last frame is scaled and sent.
            if (native->frame.size() == count)
                changed = ChangedRows(native->frame.data(), pixels, width, height);
            else
                changed.push_back({0, 0, width, height});
            native->frame.assign(pixels, pixels + count);
        } else if (native->texture) {
            SDL_UpdateTexture(native->texture, nullptr, pixels, width * 2);
        } else {
            return;
        }
        native->presented = true;
        Redraw(*native, &changed);
    }

    // SDL's own time, with which it counts the clicks of a double click.
    uint32_t DoubleClickTime() override
    {
        const char* hint = SDL_GetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME);
        const int ms = hint && *hint ? SDL_atoi(hint) : 0;
        return ms > 0 ? uint32_t(ms) : DEFAULT_DOUBLE_CLICK_MS;
    }

    // This back end repaints a lost picture itself, from the texture or its copy of the frame.
    bool PictureLost(WindowHandle) override { return false; }

    void CloseDisplay(WindowHandle handle) override
    {
        if (Native* native = Find(handle))
            CloseRenderer(*native);
    }

private:
    struct Native {
        Native(WindowHandle handle, int width, int height)
            : handle(handle)
            , width(width)
            , height(height)
            , input(handle, width, height)
        {
        }
        WindowHandle handle;
        int width;
        int height;
        WindowInput input;
        SDL_Window* window = nullptr;
        uint32_t id = 0;
        SDL_Renderer* renderer = nullptr;
        SDL_Texture* texture = nullptr;
        int textureWidth = 0;
        int textureHeight = 0;
        bool presented = false;
        bool useSurface = false;
        bool gone = false; // destroyed by another client
        void* xDisplay = nullptr; // the X connection and window whose errors are watched, when on X11
        unsigned long xWindow = 0;
        int refusedWidth = 0; // the last size below the minimum that the window grew back from
        int refusedHeight = 0;
        std::vector<uint16_t> frame; // the presented frame, when drawn into the window surface
        // The window surface that holds the whole frame and its borders; none until drawn.
        const void* drawnSurface = nullptr;
        int drawnWidth = 0;
        int drawnHeight = 0;
    };

    // Watches the errors of the window's native X window, the one SDL holds now.
    static void WatchNativeWindow(Native& native)
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        XID xWindow = 0;
        ::Display* x11 = X11WindowOf(native.window, xWindow);
        if (!x11 || xWindow == native.xWindow)
            return;
        std::erase_if(ownXWindows, [&](const OwnXWindow& own) { return own.window == native.xWindow; });
        ownXWindows.push_back({x11, xWindow, false});
        native.xDisplay = x11;
        native.xWindow = xWindow;
#else
        (void)native;
#endif
    }

    static bool OpenSurface(Native& native)
    {
        // Without this SDL probes OpenGL to decide how to back the surface, loading the whole GL
        // stack for nothing.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_Surface* target = SDL_GetWindowSurface(native.window);
        if (!target || (target->format->BytesPerPixel != 2 && target->format->BytesPerPixel != 4))
            return false;
        native.useSurface = true;
        return true;
    }

    // Draws the changed areas of the frame into the window surface and sends them; the whole
    // window, borders included, when no areas are given (the window lost its picture) or the
    // surface is not the one drawn last (made anew after a resize).
    void DrawSurface(Native& native, const std::vector<FrameArea>* changed)
    {
        // Until this draw is done, nothing is known to be in the window surface.
        const void* drawn = std::exchange(native.drawnSurface, nullptr);
        // The window surface is made anew after a resize; ask for it every time.
        SDL_Surface* target = SDL_GetWindowSurface(native.window);
        if (!target || (target->format->BytesPerPixel != 2 && target->format->BytesPerPixel != 4))
            return;
        ScreenLayout layout = FitScreen(target->w, target->h, native.textureWidth, native.textureHeight);
        if (layout.x < 0 || layout.y < 0 || layout.width * layout.scale > target->w ||
            layout.height * layout.scale > target->h)
            return;
        const bool whole = !changed || target->pixels != drawn || target->w != native.drawnWidth ||
                           target->h != native.drawnHeight;
        const FrameArea all{0, 0, native.textureWidth, native.textureHeight};
        const std::span<const FrameArea> areas = whole ? std::span<const FrameArea>(&all, 1)
                                                       : std::span<const FrameArea>(*changed);
        if (areas.empty()) {
            native.drawnSurface = drawn;
            return;
        }
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
            return;
        if (whole)
            FillBorders(target, layout);
        const uint32_t* table = pixelTable.For(target->format);
        for (const FrameArea& area : areas) {
            if (target->format->BytesPerPixel == 4)
                ScaleInto<uint32_t>(target, layout, native.frame.data(), native.textureWidth, area, table);
            else
                ScaleInto<uint16_t>(target, layout, native.frame.data(), native.textureWidth, area, table);
        }
        if (SDL_MUSTLOCK(target))
            SDL_UnlockSurface(target);
        native.drawnSurface = target->pixels;
        native.drawnWidth = target->w;
        native.drawnHeight = target->h;
        int sentOut;
        if (whole) {
            sentOut = SDL_UpdateWindowSurface(native.window);
        } else {
            // Adjacent rows go out together, each run as one rectangle.
            std::vector<SDL_Rect> sent;
            for (const FrameArea& band : RowBands(areas))
                sent.push_back({layout.x + band.x * layout.scale, layout.y + band.y * layout.scale,
                                band.width * layout.scale, band.height * layout.scale});
            sentOut = SDL_UpdateWindowSurfaceRects(native.window, sent.data(), int(sent.size()));
        }
        // What did not reach the window is sent again whole with the next frame.
        if (sentOut != 0)
            native.drawnSurface = nullptr;
    }

    bool StartVideo()
    {
        if (videoUp)
            return true;
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return NoDisplay(SDL_GetError());
        // SDL falls back on drivers that show nothing; they serve only when asked for by name.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        if (driver && (!SDL_strcmp(driver, "offscreen") || !SDL_strcmp(driver, "dummy")) &&
            !(asked && !SDL_strcasecmp(asked, driver))) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return NoDisplay("no X11 or Wayland display found");
        }
        videoUp = true;
#if defined(SDL_VIDEO_DRIVER_X11)
        if (!SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11")) {
            // A native window destroyed by another client is seen as its DestroyNotify.
            SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
            if (XErrorHandler previous = XSetErrorHandler(&IgnoreGoneWindowErrors); previous != &IgnoreGoneWindowErrors)
                previousXErrorHandler = previous;
        }
#endif
        return true;
    }

    static bool NoDisplay(const char* reason)
    {
        fprintf(stderr,
                "%s needs a graphical display, and none could be opened (%s).\n"
                "Start it in an X11 or Wayland session (DISPLAY or WAYLAND_DISPLAY set), or under Xvfb.\n",
                program_invocation_short_name, reason);
        return false;
    }

    void StopVideoWhenUnused()
    {
        if (videoUp && windows.empty()) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            videoUp = false;
        }
    }

    Native* Find(WindowHandle handle)
    {
        for (auto& native : windows)
            if (native->handle == handle)
                return native.get();
        return nullptr;
    }

    Native* FindById(uint32_t id)
    {
        for (auto& native : windows)
            if (native->id == id)
                return native.get();
        return nullptr;
    }

    static void CloseRenderer(Native& native)
    {
        if (native.texture)
            SDL_DestroyTexture(native.texture);
        if (native.renderer)
            SDL_DestroyRenderer(native.renderer);
        native.texture = nullptr;
        native.renderer = nullptr;
        native.presented = false;
        native.useSurface = false;
        native.frame.clear();
        native.drawnSurface = nullptr;
    }

    // Shows the presented frame again: only its changed areas when they are given, else the whole
    // window.
    void Redraw(Native& native, const std::vector<FrameArea>* changed = nullptr)
    {
        if (!native.presented || native.gone)
            return;
        if (native.useSurface) {
            DrawSurface(native, changed);
            return;
        }
        if (!native.renderer)
            return;
#if defined(SDL_VIDEO_DRIVER_X11)
        // The GL stack reads the window's size as it draws and takes a failed read (the window
        // destroyed by another client) for a size, drawing past its buffers. Other clients wait
        // while the window is found still there and drawn, so that it cannot go in between.
        auto* x11 = static_cast<::Display*>(native.xDisplay);
        const ServerGrab grab(x11);
        if (x11 && !XWindowThere(x11, native.xWindow)) {
            Gone(native);
            return;
        }
#endif
        int outputWidth = 0;
        int outputHeight = 0;
        SDL_GetRendererOutputSize(native.renderer, &outputWidth, &outputHeight);
        ScreenLayout layout = FitScreen(outputWidth, outputHeight, native.textureWidth, native.textureHeight);
        SDL_Rect target{layout.x, layout.y, layout.width * layout.scale, layout.height * layout.scale};
        SDL_SetRenderDrawColor(native.renderer, 0, 0, 0, 255);
        SDL_RenderClear(native.renderer);
        SDL_RenderCopy(native.renderer, native.texture, nullptr, &target);
        SDL_RenderPresent(native.renderer);
    }

    uint32_t EventWindowId(const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_WINDOWEVENT:
            return event.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return event.key.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return event.button.windowID;
        case SDL_MOUSEMOTION:
            return event.motion.windowID;
        case SDL_MOUSEWHEEL:
            return event.wheel.windowID;
        default:
            return 0;
        }
    }

    void Handle(const SDL_Event& event)
    {
        if (event.type == SDL_QUIT) {
            // SIGINT, SIGTERM or the last window's close: a close of every window.
            for (auto& native : windows)
                native->input.Close();
            return;
        }
        if (event.type == SDL_SYSWMEVENT) {
            NativeGone(event);
            return;
        }
        uint32_t id = EventWindowId(event);
        Native* native = id ? FindById(id) : windows.size() == 1 ? windows.front().get() : nullptr;
        if (!native || native->gone)
            return;
        int windowWidth = 0;
        int windowHeight = 0;
        SDL_GetWindowSize(native->window, &windowWidth, &windowHeight);
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
            (windowWidth < native->width || windowHeight < native->height) &&
            (windowWidth != native->refusedWidth || windowHeight != native->refusedHeight)) {
            // Without a window manager nothing holds the minimum size: the window grows back, once
            // for each size, so that a manager that insists is not fought for ever.
            native->refusedWidth = windowWidth;
            native->refusedHeight = windowHeight;
            SDL_SetWindowSize(native->window, std::max(windowWidth, native->width),
                              std::max(windowHeight, native->height));
            return;
        }
        ScreenLayout layout = FitScreen(windowWidth, windowHeight, native->width, native->height);
        if (TranslateSdlEvent(event, native->input, layout))
            Redraw(*native);
    }

    // A native window that another client destroyed: nothing is drawn into it any more, and the
    // program is asked to close it, which ends it through its normal shut-down.
    void NativeGone(const SDL_Event& event)
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        const SDL_SysWMmsg* message = event.syswm.msg;
        if (!message || message->subsystem != SDL_SYSWM_X11 || message->msg.x11.event.type != DestroyNotify)
            return;
        const ::Window gone = message->msg.x11.event.xdestroywindow.window;
        for (auto& native : windows) {
            XID xWindow = 0;
            if (X11WindowOf(native->window, xWindow) && xWindow == gone)
                Gone(*native);
        }
#else
        (void)event;
#endif
    }

    // Marks the window gone, once: nothing is drawn into it any more, and the program is asked to
    // close it.
    static void Gone(Native& native)
    {
        if (native.gone)
            return;
        native.gone = true;
#if defined(SDL_VIDEO_DRIVER_X11)
        XWindowGone(native.xWindow);
#endif
        native.input.Close();
    }

    std::vector<std::unique_ptr<Native>> windows;
    bool videoUp = false;
    PixelTable pixelTable;
};

} // namespace

WindowBackend& SdlWindowBackend()
{
    static SdlBackend backend;
    return backend;
}
