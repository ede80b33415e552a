#include "platform/Utf8.h"
#include "platform/WindowBackend.h"
#include "platform/sdl/SdlInput.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The window starts at this many window pixels per screen pixel.
constexpr int INITIAL_SCALE = 2;

std::string TitleText(const char16_t* title)
{
    std::string text;
    if (!Utf16ToUtf8(title, std::char_traits<char16_t>::length(title), text))
        text.clear();
    return text;
}

class SdlBackend : public WindowBackend {
public:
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
        windows.push_back(std::move(native));
        return true;
    }

    void DestroyWindow(WindowHandle handle) override
    {
        for (size_t i = 0; i < windows.size(); i++) {
            if (windows[i]->handle != handle)
                continue;
            Native& native = *windows[i];
            CloseRenderer(native);
            SDL_DestroyWindow(native.window);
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
        // No vsync: the framework paces the frames itself.
        native->renderer = SDL_CreateRenderer(native->window, -1, 0);
        if (!native->renderer)
            native->renderer = SDL_CreateRenderer(native->window, -1, SDL_RENDERER_SOFTWARE);
        if (native->renderer)
            native->texture = SDL_CreateTexture(native->renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                                width, height);
        if (!native->texture) {
            fprintf(stderr, "%s: cannot draw into the window: %s\n", program_invocation_short_name, SDL_GetError());
            CloseRenderer(*native);
            return false;
        }
        SDL_SetTextureScaleMode(native->texture, SDL_ScaleModeNearest);
        native->textureWidth = width;
        native->textureHeight = height;
        return true;
    }

    void Present(WindowHandle handle, const uint16_t* pixels, int width, int height) override
    {
        Native* native = Find(handle);
        if (!native || !native->texture || width != native->textureWidth || height != native->textureHeight)
            return;
        SDL_UpdateTexture(native->texture, nullptr, pixels, width * 2);
        native->presented = true;
        Redraw(*native);
    }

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
    };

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
    }

    static void Redraw(Native& native)
    {
        if (!native.renderer || !native.presented)
            return;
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
        uint32_t id = EventWindowId(event);
        Native* native = id ? FindById(id) : windows.size() == 1 ? windows.front().get() : nullptr;
        if (!native)
            return;
        int windowWidth = 0;
        int windowHeight = 0;
        SDL_GetWindowSize(native->window, &windowWidth, &windowHeight);
        ScreenLayout layout = FitScreen(windowWidth, windowHeight, native->width, native->height);
        if (TranslateSdlEvent(event, native->input, layout))
            Redraw(*native);
    }

    std::vector<std::unique_ptr<Native>> windows;
    bool videoUp = false;
};

} // namespace

WindowBackend& SdlWindowBackend()
{
    static SdlBackend backend;
    return backend;
}
