#pragma once
// Helpers of the raster tests: the blend rules written out literally from their definition
// (8-bit channels, then packing), seeded surfaces, and surface comparison.
#include "graphics/Surface.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace raster_test {

// The channel mix exactly as defined: expand, (s8 * ws + d8 * wd) >> 8, pack.
inline uint16_t Mix(uint16_t s, uint16_t d, uint32_t ws)
{
    uint32_t wd = 255 - ws;
    uint32_t r = (((s >> 8) & 0xF8) * ws + ((d >> 8) & 0xF8) * wd) >> 8;
    uint32_t g = (((s >> 3) & 0xFC) * ws + ((d >> 3) & 0xFC) * wd) >> 8;
    uint32_t b = (((s & 0x1F) << 3) * ws + ((d & 0x1F) << 3) * wd) >> 8;
    return uint16_t(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

inline uint32_t Scale(uint32_t a, uint32_t g) { return g == 255 ? a : (a * g) >> 8; }

inline uint16_t Plain(uint16_t s, uint32_t a, uint16_t d) { return a == 255 ? s : a == 0 ? d : Mix(s, d, a); }

// Layer compositing of one pixel into (d, da).
inline void Layer(uint16_t s, uint32_t a, uint16_t& d, uint8_t& da)
{
    if (a == 255) {
        d = s;
        da = 255;
    } else if (a != 0) {
        uint32_t v = da == 0 ? 0 : da == 255 ? 255 - a : (da * (255 - a)) >> 8;
        da = uint8_t(a + v);
        d = Mix(s, d, 255 - v);
    }
}

// Fills a surface with seeded pixels (and plane bytes); alpha bytes favour 0 and 255 as
// real images do.
inline void Randomize(Surface& s, uint32_t seed)
{
    std::mt19937 rng(seed);
    size_t n = size_t(s.Width()) * size_t(s.Height());
    if (s.IsPaletted()) {
        for (int i = 0; i < s.PaletteCount(); i++)
            s.Pixels()[i] = uint16_t(rng());
        for (size_t i = 0; i < n; i++)
            s.Plane()[i] = uint8_t(rng());
        return;
    }
    for (size_t i = 0; i < n; i++)
        s.Pixels()[i] = uint16_t(rng());
    if (s.Plane())
        for (size_t i = 0; i < n; i++) {
            uint32_t r = rng() % 4;
            s.Plane()[i] = r == 0 ? 0 : r == 1 ? 255 : uint8_t(rng());
        }
}

// A new surface of the given kind: 0 plain, 1 with alpha, 2 paletted (200 colours).
inline std::unique_ptr<Surface> MakeSurface(int32_t w, int32_t h, int kind, uint32_t seed)
{
    auto s = std::make_unique<Surface>();
    if (kind == 2)
        s->CreatePaletted(w, h, 200);
    else
        s->Create(w, h, kind == 1);
    Randomize(*s, seed);
    return s;
}

inline uint16_t& Px(Surface& s, int x, int y) { return s.Pixels()[size_t(y) * s.Width() + x]; }
inline uint8_t& Al(Surface& s, int x, int y) { return s.Plane()[size_t(y) * s.Width() + x]; }

// Copies the w x h area at (x, y) of a direct-colour surface into a new surface.
inline std::unique_ptr<Surface> Crop(Surface& s, int x, int y, int w, int h)
{
    auto c = std::make_unique<Surface>();
    c->Create(w, h, s.Plane() != nullptr);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            Px(*c, i, j) = Px(s, x + i, y + j);
            if (s.Plane())
                Al(*c, i, j) = Al(s, x + i, y + j);
        }
    return c;
}

// Places the pixels of small into big at (x, y).
inline void Paste(Surface& big, const Surface& small, int x, int y)
{
    for (int j = 0; j < small.Height(); j++)
        for (int i = 0; i < small.Width(); i++) {
            size_t k = size_t(j) * small.Width() + i;
            Px(big, x + i, y + j) = small.Pixels()[k];
            if (small.Plane())
                Al(big, x + i, y + j) = small.Plane()[k];
        }
}

// Empty when both surfaces hold the same pixels and planes, else the first difference.
inline std::string Difference(const Surface& a, const Surface& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return "sizes differ";
    for (int y = 0; y < a.Height(); y++)
        for (int x = 0; x < a.Width(); x++) {
            size_t k = size_t(y) * a.Width() + x;
            if (a.Pixels()[k] != b.Pixels()[k])
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(a.Pixels()[k])
                    + " vs " + std::to_string(b.Pixels()[k]);
            if (a.Plane() && b.Plane() && a.Plane()[k] != b.Plane()[k])
                return "alpha (" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(a.Plane()[k])
                    + " vs " + std::to_string(b.Plane()[k]);
        }
    return "";
}

} // namespace raster_test
