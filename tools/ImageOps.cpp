/*
 * Copies RGBA pixels, four bytes each and stored row by row, between images of the same layout.
 */
#include "tools/ImageOps.h"

#include <algorithm>

RgbaImage MirrorImage(const RgbaImage& image)
{
    RgbaImage out = image;
    for (int32_t y = 0; y < image.height; y++) {
        for (int32_t x = 0; x < image.width; x++) {
            // Pixel x reads pixel width - 1 - x of its row: with width 5, x 0 takes pixel 4.
            const uint8_t* from = &image.rgba[(size_t(y) * size_t(image.width) + size_t(image.width - 1 - x)) * 4];
            std::copy(from, from + 4, &out.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4]);
        }
    }
    return out;
}

bool CropImage(const RgbaImage& image, int32_t x, int32_t y, int32_t width, int32_t height, RgbaImage& out)
{
    // The sums use int64_t so that x + width cannot overflow; x 10 with width 5 in a 15-wide image
    // ends on the edge and passes.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || int64_t(x) + width > image.width ||
        int64_t(y) + height > image.height)
        return false;
    out.width = width;
    out.height = height;
    out.rgba.assign(size_t(width) * size_t(height) * 4, 0);
    for (int32_t row = 0; row < height; row++) {
        const uint8_t* from = &image.rgba[(size_t(y + row) * size_t(image.width) + size_t(x)) * 4];
        std::copy(from, from + size_t(width) * 4, &out.rgba[size_t(row) * size_t(width) * 4]);
    }
    return true;
}
