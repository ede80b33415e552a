#include "platform/Display.h"

#include "platform/WindowBackend.h"

namespace {

constexpr int MAX_DISPLAY_SIDE = 4096;

} // namespace

std::unique_ptr<Display> Display::Open(WindowHandle window, const DisplayConfig& config)
{
    if (config.width < 1 || config.height < 1 || config.width > MAX_DISPLAY_SIDE || config.height > MAX_DISPLAY_SIDE)
        return nullptr;
    if (!IsAppWindow(window) || !CurrentWindowBackend().OpenDisplay(window, config.width, config.height))
        return nullptr;
    return std::unique_ptr<Display>(new Display(window, config));
}

Display::Display(WindowHandle window, const DisplayConfig& config)
    : window(window)
    , config(config)
    , buffer(size_t(config.width) * size_t(config.height), 0)
{
}

Display::~Display() { Close(); }

bool Display::BeginFrame() { return open && IsAppWindowActive(window); }

DisplaySurface Display::GetBackBuffer()
{
    return {buffer.data(), config.width, config.height, config.width * 2};
}

void Display::EndFrame(int)
{
    if (open && IsAppWindow(window))
        CurrentWindowBackend().Present(window, buffer.data(), config.width, config.height);
}

void Display::Close()
{
    if (!open)
        return;
    open = false;
    if (IsAppWindow(window))
        CurrentWindowBackend().CloseDisplay(window);
}
