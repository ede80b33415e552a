#pragma once
// PNG files for the tools, through libpng: decoded to 8-bit RGBA with straight (not
// premultiplied) alpha and the samples as stored (no gamma conversion; 16-bit samples keep their
// high byte), and encoded from it. Conversions to and from surfaces use the raster layer's
// RGB565 rule.
#include "graphics/Surface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct RgbaImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba; // width x height x 4 bytes, rows from the top

    // True when every alpha byte is 255.
    bool IsOpaque() const;
};

// Decodes a PNG file of any colour type, bit depth and interlacing. False, with a message, for
// a damaged file or one with a side above 65535 or more pixels than an image file may hold.
bool DecodePng(const std::vector<uint8_t>& file, RgbaImage& image, std::string& error);
// An 8-bit PNG of the image: RGB when it is opaque, RGBA otherwise. Empty when it cannot.
std::vector<uint8_t> EncodePng(const RgbaImage& image);

// A surface of the image: each pixel packed to RGB565; the alpha bytes become an alpha plane
// unless the image is opaque. Null when the surface cannot be made.
std::unique_ptr<Surface> SurfaceFromRgba(const RgbaImage& image);
// The surface's pixels as expanded by the raster rule, with the alpha plane or 255 as alpha.
RgbaImage RgbaFromSurface(const Surface& surface);
