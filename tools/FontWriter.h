#pragma once
// Writes bitmap fonts: the ".fnt" metrics file and the ".pzi" glyph strip beside it.
#include "graphics/FontMetrics.h"
#include "graphics/Surface.h"

#include <cstdint>
#include <string_view>
#include <vector>

// The ".fnt" bytes of the metrics; empty when a table has more than 65535 entries.
std::vector<uint8_t> EncodeFontMetrics(const FontMetrics& metrics);
// Writes base + ".fnt" and base + ".pzi" (a disk path without extension): true when both are
// complete.
bool WriteFontFiles(std::string_view base, const FontMetrics& metrics, const Surface& strip);
