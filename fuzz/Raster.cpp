// Drawing driven by arbitrary bytes: surface sizes, rectangles, positions, flips, angles and
// polygon vertices as outside data can deliver them (negative, enormous, NaN). Nothing may
// crash or run into undefined behaviour.
#include "graphics/Polygon.h"
#include "graphics/Surface.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Reads the input front to back with one cursor; once the bytes run out every read yields zero, so
// the remaining operations still get well-defined arguments instead of stopping.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size)
        : data_(data)
        , size_(size)
    {
    }
    bool Empty() const { return at_ >= size_; }
    uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
    // Little-endian: the first byte taken is the lowest, so bytes 01 02 00 00 give 513; a short
    // input is padded with zeros by U8.
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v |= uint32_t(U8()) << (8 * i);
        return v;
    }
    // Mostly small values near the surfaces, sometimes any 32-bit value.
    int32_t Coord()
    {
        // A kind byte below 200 (200 of 256 values) takes the next byte as a signed value in
        // -128..127. Otherwise four bytes are used as any 32-bit value, reinterpreted as signed,
        // so 0xFFFFFFFF becomes -1.
        uint8_t kind = U8();
        if (kind < 200)
            return int32_t(int8_t(U8()));
        return int32_t(U32());
    }
    float Float()
    {
        uint8_t kind = U8();
        // A kind below 160 gives a signed byte divided by 64, from -2.0 to about 1.98 in steps of
        // 1/64 (byte 0x40 gives 1.0). Otherwise the four bytes are the raw bits of a float, which
        // may be NaN, infinite or subnormal.
        if (kind < 160)
            return float(int8_t(U8())) / 64.0f;
        uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void Fill(Surface& s, Bytes& in)
{
    // The count is multiplied in size_t, so a width times a height can't overflow a 32-bit int.
    size_t n = size_t(s.Width()) * size_t(s.Height());
    uint8_t seed = in.U8();
    for (size_t i = 0; i < n; i++) {
        // A paletted surface keeps its indices in the plane and its colours in Pixels(); other
        // surfaces keep 16-bit colours in Pixels() and, when they have one, a second byte per
        // pixel in the plane.
        if (s.IsPaletted()) {
            s.Plane()[i] = uint8_t(i * 37 + seed);
        } else {
            s.Pixels()[i] = uint16_t(i * 2654435761u + seed);
            if (s.Plane())
                s.Plane()[i] = uint8_t(i * 97 + seed);
        }
    }
    // After the indices are written, the first PaletteCount() entries of Pixels() get palette
    // colours from the same seed.
    if (s.IsPaletted())
        for (int i = 0; i < s.PaletteCount(); i++)
            s.Pixels()[i] = uint16_t(i * 40503u + seed);
}

// A source surface: plain, with alpha, paletted, or refused for its size.
void MakeSource(Surface& s, Bytes& in)
{
    // Kind 3 asks for any 32-bit width and height with a plane and skips Fill. Kinds 0-2 use sides
    // 0 to 23, so zero-sized sources are tried too. For kind 2 an odd byte gives 256 palette
    // entries, and otherwise a second byte gives 0 to 255.
    uint8_t kind = in.U8() % 4;
    int32_t w = int32_t(in.U8() % 24), h = int32_t(in.U8() % 24);
    if (kind == 3) {
        s.Create(int32_t(in.U32()), int32_t(in.U32()), true);
        return;
    }
    if (kind == 2)
        s.CreatePaletted(w, h, in.U8() % 2 ? 256 : int32_t(in.U8()));
    else
        s.Create(w, h, kind == 1);
    Fill(s, in);
}

Rect ReadRect(Bytes& in) { return Rect(in.Coord(), in.Coord(), in.Coord(), in.Coord()); }

std::vector<PolygonVertex> ReadVertices(Bytes& in)
{
    // Gives 0 to 23 vertices. Each coordinate is a Float scaled by 64, so small values lie within
    // about ±128 and raw ones can be anything.
    std::vector<PolygonVertex> v(in.U8() % 24);
    // The y span is gathered only over finite values; when there are none, low stays +inf and high
    // -inf, so high - low is -inf and the check below keeps the vertices.
    float low = INFINITY, high = -INFINITY;
    for (auto& p : v) {
        p.x = in.Float() * 64.0f;
        p.y = in.Float() * 64.0f;
        if (std::isfinite(p.y)) {
            low = std::fmin(low, p.y);
            high = std::fmax(high, p.y);
        }
    }
    // Tall polygons convert slowly (one row table entry per row); keep runs quick.
    if (high - low > 20000.0f && high - low <= 2 * POLYGON_MAX_COORDINATE)
        v.clear();
    // Spans above twice POLYGON_MAX_COORDINATE are left in, so oversize polygons still reach
    // Polygon::Reset.
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    Surface dst;
    // The destination's sides are 0 to 47; the third byte's low bit is the plane flag.
    dst.Create(int32_t(in.U8() % 48), int32_t(in.U8() % 48), in.U8() % 2);
    Fill(dst, in);
    Surface src, texture;
    MakeSource(src, in);
    MakeSource(texture, in);
    Polygon polygon;
    // At most 48 operations, ending early when the input is exhausted. The colour, alpha and flags
    // are read before the selector byte, so every case shares them.
    for (int op = 0; op < 48 && !in.Empty(); op++) {
        Color color = Color::FromValue(in.U32());
        uint8_t alpha = in.U8();
        uint32_t flags = in.U8();
        switch (in.U8() % 16) {
        case 0: dst.FillRect(in.Coord(), in.Coord(), in.Coord(), in.Coord(), color, alpha); break;
        case 1: dst.DrawFrame(in.Coord(), in.Coord(), in.Coord(), in.Coord(), color, alpha); break;
        case 2: dst.DrawLine(in.Coord(), in.Coord(), in.Coord(), in.Coord(), color); break;
        case 3: dst.DrawLineAA(in.Coord(), in.Coord(), in.Coord(), in.Coord(), color, alpha); break;
        case 4: dst.Blit(in.Coord(), in.Coord(), &src, in.Coord(), in.Coord(), in.Coord(), in.Coord(), alpha, flags); break;
        case 5: dst.BlitLayer(in.Coord(), in.Coord(), &src, in.Coord(), in.Coord(), in.Coord(), in.Coord(), flags); break;
        case 6:
            dst.BlitMask(in.Coord(), in.Coord(), &src, in.Coord(), in.Coord(), in.Coord(), in.Coord(), color, alpha,
                         flags);
            break;
        case 7: {
            float s = in.Float(), c = in.Float();
            dst.DrawRotatedPart(in.Coord(), in.Coord(), in.Coord(), in.Coord(), in.Coord(), in.Coord(), &src, s, c,
                                in.Coord(), in.Coord(), uint8_t(flags & 1));
            break;
        }
        // One byte each decides whether the destination and source rectangles are passed or
        // replaced by null; the offset is a signed byte.
        case 8: {
            Rect to = ReadRect(in), from = ReadRect(in);
            dst.TileBlitRects(in.U8() % 2 ? &to : nullptr, &src, in.U8() % 2 ? &from : nullptr, int32_t(int8_t(in.U8())),
                              alpha);
            break;
        }
        // The polygon is rebuilt here and kept for the fills below. Until this case first runs,
        // those fills use the default-constructed polygon.
        case 9: {
            std::vector<PolygonVertex> v = ReadVertices(in);
            polygon.Reset(v.data(), int32_t(v.size()), true);
            break;
        }
        case 10:
        case 11: {
            Rect clip = ReadRect(in);
            Rect* c = in.U8() % 2 ? &clip : nullptr;
            bool inside = flags & 1;
            int32_t ox = in.Coord(), oy = in.Coord();
            // Odd-numbered operations fill with the texture and even ones with the colour; the
            // selector byte doesn't decide which.
            if (op % 2)
                dst.FillPolygonTextured(&polygon, &texture, c, inside, ox, oy);
            else
                dst.FillPolygonColor(&polygon, color, c, inside, ox, oy);
            break;
        }
        case 12: {
            int32_t x = in.Coord(), y = in.Coord(), sx = in.Coord(), sy = in.Coord(), sw = in.Coord(), sh = in.Coord();
            dst.ClipBlit(x, y, sx, sy, sw, sh, flags);
            break;
        }
        case 13: dst.GetPixel(in.Coord(), in.Coord()); break;
        case 14: {
            // The results are discarded. Offset and Grow change r before it is intersected with o.
            Rect r = ReadRect(in), o = ReadRect(in);
            r.Contains(&o);
            r.Intersects(&o);
            r.ContainsPoint(in.Coord(), in.Coord());
            r.Offset(in.Coord(), in.Coord());
            r.Grow(in.Coord(), in.Coord());
            r.Intersect(o);
            break;
        }
        // The surface blits into itself, so the source and destination areas may overlap.
        case 15: dst.Blit(in.Coord(), in.Coord(), &dst, in.Coord(), in.Coord(), in.Coord(), in.Coord(), alpha, flags); break;
        }
    }
    return 0;
}
