#pragma once
// Stand-in for the raster library's Surface until it is available: only what the framework
// needs to wrap the display's back buffer.
#include <cstdint>

class FrameworkSurface {
public:
    // Wraps foreign pixel memory; nothing is owned.
    int Attach(int32_t width, int32_t height, uint16_t* pixels, uint8_t* alpha)
    {
        width_ = width;
        height_ = height;
        pixels_ = pixels;
        plane_ = alpha;
        return 0;
    }
    // Returns to the empty state.
    int Free()
    {
        *this = FrameworkSurface();
        return 0;
    }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    uint16_t* Pixels() { return pixels_; }
    uint8_t* Plane() { return plane_; }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint16_t* pixels_ = nullptr;
    uint8_t* plane_ = nullptr;
};
