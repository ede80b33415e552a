#pragma once
// Writes surfaces as ".pzi" images: a surface with an alpha plane as IMAGE_TYPE_ALPHA, a
// paletted one as IMAGE_TYPE_PALETTED (its palette count entries), any other as
// IMAGE_TYPE_OPAQUE.
#include "graphics/Surface.h"

#include <cstdint>
#include <string_view>
#include <vector>

// The image file of the surface; empty when it cannot be stored (a side above 65535, more
// pixels than a reader accepts, a paletted surface without palette entries, no pixels).
std::vector<uint8_t> EncodeImage(const Surface& surface);
// Writes EncodeImage of the surface to a disk file; false when it is empty or not written.
bool WriteImageFile(std::string_view path, const Surface& surface);
