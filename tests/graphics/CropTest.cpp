// Clipping never changes what is drawn: every operation drawn into a large surface and cropped
// equals the same operation drawn into a small surface holding the same pixels, for many
// offsets, sizes and flips.
#include "RasterTestSupport.h"

#include "graphics/Polygon.h"
#include "graphics/Surface.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace raster_test;

namespace {

// Draws an operation with every position moved by (dx, dy).
using Draw = std::function<void(Surface& target, int dx, int dy)>;

// Alpha is 255 in about one trial in three, so the opaque paths run often alongside blended ones.
// The channels are raw random ints left to Color to reduce.
Color RandomColor(std::mt19937& rng)
{
    return Color(int(rng()), int(rng()), int(rng()), rng() % 3 == 0 ? 255 : int(rng()));
}

uint8_t RandomAlpha(std::mt19937& rng) { return rng() % 3 == 0 ? 255 : uint8_t(rng()); }

// Builds a star-shaped polygon of 4 to 12 vertices around (cx, cy), at radii from 2 to about 28.
std::vector<PolygonVertex> RandomPolygon(std::mt19937& rng, float cx, float cy)
{
    int n = 4 + int(rng() % 9);
    std::vector<PolygonVertex> v;
    for (int i = 0; i < n; i++) {
        // The jitter added to i stays below 0.8, so each vertex's angle stays below the next one's
        // and the outline winds round the centre once.
        double a = (i + double(rng() % 1000) / 1250.0) / n * 2 * M_PI, r = 2.0 + double(rng() % 80) / 3.0;
        v.push_back({cx + float(r * std::cos(a)), cy + float(r * std::sin(a))});
    }
    return v;
}

} // namespace

TEST(Crop, EveryOperationIsClipInvariant)
{
    std::mt19937 rng(99);
    const char* names[] = {"FillRect", "DrawFrame", "DrawLine", "DrawLineAA", "Blit", "BlitLayer", "BlitMask",
                           "DrawRotated", "TileBlit", "FillPolygonTextured", "FillPolygonColor"};
    const int kinds = 11;
    std::vector<std::unique_ptr<Surface>> sources;
    for (int k = 0; k < 3; k++)
        for (int i = 0; i < 3; i++)
            sources.push_back(MakeSurface(3 + int(rng() % 20), 3 + int(rng() % 20), k, rng()));
    auto texture = MakeSurface(9, 7, 0, 5), palTexture = MakeSurface(6, 5, 2, 6);

    for (int trial = 0; trial < 2500; trial++) {
        int kind = trial % kinds;
        int w = 1 + int(rng() % 30), h = 1 + int(rng() % 30);
        bool withAlpha = rng() % 2;
        int W = w + int(rng() % 60), H = h + int(rng() % 60);
        // OX and OY place the small area anywhere inside the big one. W - w + 1 is at least 1, so
        // the modulus is never zero.
        int OX = int(rng() % uint32_t(W - w + 1)), OY = int(rng() % uint32_t(H - h + 1));
        auto big = MakeSurface(W, H, withAlpha, rng());
        // The small surface starts as a copy of the big one's pixels at (OX, OY), so any later
        // difference comes from drawing alone.
        auto small = Crop(*big, OX, OY, w, h);

        // Positions from -25 to 34 make shapes reach past every side of a small surface up to 30
        // wide.
        int x = int(rng() % 60) - 25, y = int(rng() % 60) - 25;
        const Surface* src = sources[rng() % sources.size()].get();
        uint32_t flags = rng() % 4;
        Color color = RandomColor(rng);
        uint8_t alpha = RandomAlpha(rng);
        Draw draw;
        switch (kind) {
        case 0: {
            // Sizes from -2 up include negative and zero widths and heights.
            int rw = int(rng() % 40) - 2, rh = int(rng() % 40) - 2;
            draw = [=](Surface& t, int dx, int dy) { t.FillRect(x + dx, y + dy, rw, rh, color, alpha); };
            break;
        }
        case 1: { // the top and bottom rows on the small surface: its sides start below the top row
            // Choosing ry from 0 to h - rh keeps the frame's top and bottom rows inside the small
            // surface; only x and the width are free.
            int rh = 1 + int(rng() % uint32_t(h));
            int ry = int(rng() % uint32_t(h - rh + 1)), rw = int(rng() % 40) - 2;
            draw = [=](Surface& t, int dx, int dy) { t.DrawFrame(x + dx, ry + dy, rw, rh, color, alpha); };
            break;
        }
        case 2: {
            int x1 = int(rng() % 80) - 25, y1 = int(rng() % 80) - 25;
            draw = [=](Surface& t, int dx, int dy) { t.DrawLine(x + dx, y + dy, x1 + dx, y1 + dy, color); };
            break;
        }
        case 3: { // cut only along the major axis: a pair reaching past the minor edge is not drawn
            // With a side of one pixel, room below would be zero, and a modulus by zero is
            // undefined.
            if (h < 2 || w < 2)
                continue;
            bool xMajor = rng() % 2;
            int major0 = int(rng() % 80) - 25, major1 = int(rng() % 80) - 25;
            int span = std::abs(major1 - major0), room = (xMajor ? h : w) - 1;
            // Minor coordinates stop one short of the edge (room = side - 1), so m and m + 1 both
            // lie on the small surface.
            int m0 = int(rng() % uint32_t(room)), m1 = int(rng() % uint32_t(room));
            // Skips the trial unless the chosen axis really is the major one, with a span longer
            // than the minor difference.
            if (span <= std::abs(m1 - m0))
                continue;
            draw = [=](Surface& t, int dx, int dy) {
                if (xMajor)
                    t.DrawLineAA(major0 + dx, m0 + dy, major1 + dx, m1 + dy, color, alpha);
                else
                    t.DrawLineAA(m0 + dx, major0 + dy, m1 + dx, major1 + dy, color, alpha);
            };
            break;
        }
        case 4:
        case 5:
        case 6: {
            // Masks take sources 3 to 5, the ones made with kind argument 1 in the loop above.
            if (kind == 6)
                src = sources[3 + rng() % 3].get();
            int sx = int(rng() % 30) - 5, sy = int(rng() % 30) - 5, sw = int(rng() % 30), sh = int(rng() % 30);
            draw = [=](Surface& t, int dx, int dy) {
                if (kind == 4)
                    t.Blit(x + dx, y + dy, src, sx, sy, sw, sh, alpha, flags);
                else if (kind == 5)
                    t.BlitLayer(x + dx, y + dy, src, sx, sy, sw, sh, flags);
                else
                    t.BlitMask(x + dx, y + dy, src, sx, sy, sw, sh, color, alpha, flags);
            };
            break;
        }
        case 7: {
            // Picks a random angle in tenths of a degree, from 0 to 359.9, and converts it to
            // radians.
            double a = double(rng() % 3600) / 10.0 * M_PI / 180.0;
            float S = float(std::sin(a)), C = float(std::cos(a));
            Rect part(int(rng() % 8) - 2, int(rng() % 8) - 2, int(rng() % 25), int(rng() % 25));
            int px = int(rng() % 20), py = int(rng() % 20);
            draw = [=](Surface& t, int dx, int dy) { t.DrawRotatedRectAbout(x + dx, y + dy, &part, src, S, C, px, py, 0); };
            break;
        }
        case 8: { // starting on the small surface: tiling starts at the cut rectangle's corner
            // tx and ty fall inside the small surface, so the tiling origin lies on both targets.
            int tx = int(rng() % uint32_t(w)), ty = int(rng() % uint32_t(h));
            int tw = int(rng() % 50), th = int(rng() % 50), mode = int(rng() % 3);
            Rect from(int(rng() % 5), int(rng() % 5), 1 + int(rng() % 12), 1 + int(rng() % 12));
            draw = [=](Surface& t, int dx, int dy) { t.TileBlitSourceRect(tx + dx, ty + dy, tw, th, src, &from, mode, alpha); };
            break;
        }
        default: {
            auto vertices = RandomPolygon(rng, float(rng() % 40), float(rng() % 40));
            bool inside = rng() % 2;
            int ox = int(rng() % 30) - 15, oy = int(rng() % 30) - 15;
            const Surface* tex = rng() % 2 ? texture.get() : palTexture.get();
            draw = [=](Surface& t, int dx, int dy) {
                Polygon p(vertices.data(), int32_t(vertices.size()), false);
                // Inside fills with the whole target as clip; outside fills clipped to the small
                // surface's area, since a gap cut down to one pixel at the clip's edge is not filled.
                Rect clip(dx, dy, w, h);
                // The clip moves with the offset, so on the big surface it covers the same pixels
                // as the small surface's own area.
                Rect* c = inside ? nullptr : &clip;
                if (kind == 9)
                    t.FillPolygonTextured(&p, tex, c, inside, ox + dx, oy + dy);
                else
                    t.FillPolygonColor(&p, color, c, inside, ox + dx, oy + dy);
            };
            break;
        }
        }
        // Both calls run one lambda whose parameters were captured by value, so the only change
        // between them is the offset (OX, OY). The cut of the big result must then match the small
        // one pixel for pixel.
        draw(*small, 0, 0);
        draw(*big, OX, OY);
        ASSERT_EQ(Difference(*Crop(*big, OX, OY, w, h), *small), "") << names[kind] << ", trial " << trial;
    }
}
