#pragma once
// Simple operations on RGBA images for images made from other images.
#include "tools/PngImage.h"

#include <cstdint>

// The image flipped left to right.
RgbaImage MirrorImage(const RgbaImage& image);
// The rectangle (x, y, width, height) of the image; false when it does not lie inside.
bool CropImage(const RgbaImage& image, int32_t x, int32_t y, int32_t width, int32_t height, RgbaImage& out);
