#pragma once
// Pixel arithmetic shared by every drawing operation.
//
// A channel mix expands both pixels to 8-bit channels, computes (s8 * ws + d8 * wd) >> 8 and
// packs the top bits back. Because the expanded channels are the 5- or 6-bit fields shifted
// left with zero low bits, the packed result equals the field computed directly:
// ((f << k) * ws + (g << k) * wd) >> 8 >> k == (f * ws + g * wd) >> 8. The kernels use that form.
#include <cstdint>

// Coverage a scaled by the operation's alpha byte g.
inline uint32_t ScaleCoverage(uint32_t a, uint32_t g) { return g == 255 ? a : (a * g) >> 8; }

// Channel mix of source and destination with weights (ws, 255 - ws).
inline uint16_t MixRGB565(uint32_t s, uint32_t d, uint32_t ws)
{
    uint32_t wd = 255 - ws;
    uint32_t r = ((s >> 11) * ws + (d >> 11) * wd) >> 8;
    uint32_t g = (((s >> 5) & 0x3F) * ws + ((d >> 5) & 0x3F) * wd) >> 8;
    uint32_t b = ((s & 0x1F) * ws + (d & 0x1F) * wd) >> 8;
    return uint16_t(r << 11 | g << 5 | b);
}

// Plain blend of a source pixel with coverage a over d: copy at 255, keep at 0, else mix.
inline uint16_t PlainBlend(uint16_t s, uint32_t a, uint16_t d)
{
    if (a == 255)
        return s;
    if (a == 0)
        return d;
    return MixRGB565(s, d, a);
}

// Layer compositing of a source pixel with coverage a into pixel d with alpha da.
inline void CompositeLayer(uint16_t s, uint32_t a, uint16_t& d, uint8_t& da)
{
    if (a == 255) {
        d = s;
        da = 255;
        return;
    }
    if (a == 0)
        return;
    uint32_t old = da;
    uint32_t v = old == 0 ? 0 : old == 255 ? 255 - a : (old * (255 - a)) >> 8;
    da = uint8_t(a + v);
    d = MixRGB565(s, d, 255 - v);
}
