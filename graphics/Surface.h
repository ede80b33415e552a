#pragma once
// Surface: the raster image of the system. A rectangle of RGB565 pixels, rows back to back
// (the row length is exactly the width), with an optional 8-bit alpha plane (0 transparent,
// 255 opaque), or a palette of RGB565 colours with an 8-bit index plane. A surface owns its
// buffers or wraps foreign memory such as the display's back buffer.
//
// Only direct-colour surfaces are drawn into; a paletted surface is only ever a source. Drawing
// that falls partly or wholly off the destination is clipped and is no error.
//
// Blend rules shared by every operation (coverage a, alpha byte g):
// - effective coverage: a when g = 255, else (a * g) >> 8;
// - plain blend: 255 writes the source pixel, 0 keeps the destination, else the channel mix
//   with weights (a, 255 - a); the destination's alpha plane is left alone;
// - layer compositing: 255 writes the pixel and alpha 255, 0 keeps both, else with d the
//   destination alpha, v = 0 (d = 0), 255 - a (d = 255) or (d * (255 - a)) >> 8, alpha a + v and
//   the mix with weights (255 - v, v). Without an alpha plane d counts as 255.
#include "graphics/Color.h"
#include "graphics/Polygon.h"
#include "graphics/Rect.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Result codes of the raster layer.
enum : int {
    RASTER_OK = 0,
    RASTER_ERR_ARGUMENT = -1,
    RASTER_ERR_NO_MEMORY = -2,
    RASTER_ERR_NO_BUFFER = -6,
    RASTER_ERR_INVALID = -7,
    RASTER_ERR_MISSING = -9,
};

// Blit flags; other bits are ignored.
enum : uint32_t {
    BLIT_FLIP_V = 1, // the source's first row lands on the bottom row
    BLIT_FLIP_H = 2, // the source's first column lands on the rightmost column
};

// Tile modes of the tiled blit; any other value tiles both ways.
enum : int32_t {
    TILE_HORIZONTAL = 0, // repeats along x; at most the source rectangle's rows are drawn
    TILE_VERTICAL = 1,   // repeats along y; at most the source rectangle's columns are drawn
    TILE_BOTH = 2,
};

// Limits of a surface's size: larger or negative sizes are refused.
constexpr int32_t SURFACE_MAX_SIDE = 65535;
constexpr int64_t SURFACE_MAX_PIXELS = int64_t(1) << 26;

// Palettes always hold this many entries; those past the palette count are black.
constexpr int32_t PALETTE_SIZE = 256;

// One span walk: `rows` rows of `count` pixels. Every position advances by its step after each
// pixel and by its skip after each row (steps and skips are in pixels and may be negative).
// The destination alpha position moves with the destination pixels.
struct SpanWalk {
    uint16_t* destination = nullptr;
    uint8_t* destinationAlpha = nullptr; // none: read as 255, nothing stored
    const uint16_t* source = nullptr;    // source pixels, or one colour with step 0
    const uint8_t* indices = nullptr;    // palette indices for the palette loops
    const uint16_t* palette = nullptr;   // PALETTE_SIZE entries
    const uint8_t* coverage = nullptr;   // none: coverage 255
    int32_t count = 0;
    int32_t rows = 0;
    ptrdiff_t destinationStep = 1;
    ptrdiff_t sourceStep = 1; // source pixels or indices
    ptrdiff_t coverageStep = 1;
    ptrdiff_t destinationSkip = 0;
    ptrdiff_t sourceSkip = 0;
    ptrdiff_t coverageSkip = 0;
    uint8_t alpha = 255; // global alpha byte
};

class Surface {
public:
    // An empty surface: no buffers, every size 0.
    Surface() = default;
    virtual ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Allocates width x height black pixels and, when asked, an alpha plane of zeros.
    // RASTER_ERR_ARGUMENT for a negative or too large size, RASTER_ERR_NO_MEMORY.
    int Create(int32_t width, int32_t height, bool withAlpha);
    // Wraps foreign pixel memory and an optional alpha plane; nothing is owned.
    int Attach(int32_t width, int32_t height, uint16_t* pixels, uint8_t* alpha);
    // Allocates a zeroed palette of PALETTE_SIZE entries, of which paletteCount are in use,
    // and a zeroed index plane. RASTER_ERR_ARGUMENT for a count above 256 or a bad size.
    int CreatePaletted(int32_t width, int32_t height, int32_t paletteCount);
    // Wraps foreign indices; the paletteCount entries of the palette are copied into a
    // zeroed table of PALETTE_SIZE entries, so a stray index shows black.
    int AttachPaletted(int32_t width, int32_t height, int32_t paletteCount, const uint16_t* palette,
                       uint8_t* indices);
    // Releases owned buffers and returns to the empty state.
    int Free();
    // Zeroes every pixel and plane byte. RASTER_ERR_INVALID when paletted,
    // RASTER_ERR_NO_BUFFER without pixels.
    int Clear();

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // The pixels (width x height), or the palette of a paletted surface.
    uint16_t* Pixels() { return pixels_; }
    const uint16_t* Pixels() const { return pixels_; }
    // The alpha plane or the index plane (width x height bytes), or null.
    uint8_t* Plane() { return plane_; }
    const uint8_t* Plane() const { return plane_; }
    uint16_t PaletteCount() const { return paletteCount_; }
    bool OwnsBuffers() const { return owns_; }
    bool HasAlpha() const { return hasAlpha_; }
    bool IsPaletted() const { return paletted_; }

    // The pixel at (x, y) as a colour: opaque black off the surface or without pixels.
    Color GetPixel(int32_t x, int32_t y) const;

    // Layer-composites the colour (coverage: its alpha scaled by alpha) over the rectangle's
    // part on the surface.
    int FillRect(int32_t x, int32_t y, int32_t width, int32_t height, Color color, uint8_t alpha);
    // FillRect of the rectangle, or of the whole surface when it is null.
    int Fill(const Rect* rect, Color color, uint8_t alpha);
    // One-pixel outline of the rectangle, composited like FillRect.
    int DrawFrame(int32_t x, int32_t y, int32_t width, int32_t height, Color color, uint8_t alpha);
    // DrawFrame of the rectangle, or of the whole surface when it is null.
    int DrawFrameRect(const Rect* rect, Color color, uint8_t alpha);
    // Plain one-pixel line, end points included, stored without blending.
    int DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Color color);
    // Anti-aliased line; the alpha byte alone gives its opacity.
    int DrawLineAA(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Color color, uint8_t alpha);
    // The channel mix of source and destination with weights (coverage, 255 - coverage).
    static uint16_t BlendPixel(uint16_t source, uint8_t coverage, uint16_t destination);

    // Cuts a blit at (x, y) of source rectangle (sx, sy, sw, sh) to this surface, mirrored
    // under the flags; false when nothing remains.
    bool ClipBlit(int32_t& x, int32_t& y, int32_t& sx, int32_t& sy, int32_t& sw, int32_t& sh,
                  uint32_t flags) const;
    // Copies a source rectangle to (x, y): paletted sources through their palette, sources
    // with an alpha plane blended by it and the alpha byte, others copied. The destination's
    // alpha plane is untouched. RASTER_ERR_INVALID when paletted, RASTER_ERR_ARGUMENT without
    // a source.
    int Blit(int32_t x, int32_t y, const Surface* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
             uint8_t alpha, uint32_t flags);
    // Blit of a source rectangle (null: the whole source).
    int BlitRect(int32_t x, int32_t y, const Surface* source, const Rect* sourceRect, uint8_t alpha,
                 uint32_t flags);
    // Like Blit, but layer-composites into this surface's alpha plane; opaque sources set it
    // to 255.
    int BlitLayer(int32_t x, int32_t y, const Surface* source, int32_t sx, int32_t sy, int32_t sw,
                  int32_t sh, uint32_t flags);
    // BlitLayer of a source rectangle (null: the whole source).
    int BlitLayerRect(int32_t x, int32_t y, const Surface* source, const Rect* sourceRect, uint32_t flags);
    // Paints the colour through the source's alpha plane scaled by the alpha byte; a source
    // without an alpha plane draws nothing.
    int BlitMask(int32_t x, int32_t y, const Surface* source, int32_t sx, int32_t sy, int32_t sw,
                 int32_t sh, Color color, uint8_t alpha, uint32_t flags);
    // BlitMask of a source rectangle (null: the whole source).
    int BlitMaskRect(int32_t x, int32_t y, const Surface* source, const Rect* sourceRect, Color color,
                     uint8_t alpha, uint32_t flags);

    // Rotated draws. A source point (u, v) with the pivot (px, py) lands at
    // (x + (u - px) * c + (v - py) * s, y - (u - px) * s + (v - py) * c), so a positive sine s
    // turns the image counter-clockwise; the inverse map is stepped in 1.15 fixed point. The
    // source's alpha plane (if any) blends; the destination's plane is untouched. A nonzero
    // flags byte, a non-finite s or c, or a paletted destination draws nothing. All return 0.
    // The whole source about its centre, which lands at (x, y).
    int DrawRotated(int32_t x, int32_t y, const Surface* source, float s, float c, uint8_t flags);
    // The source rectangle (cut to the source) turned about its own centre, whose place is
    // given by the pivot landing at (x, y).
    int DrawRotatedPart(int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t sw, int32_t sh, const Surface* source,
                        float s, float c, int32_t pivotX, int32_t pivotY, uint8_t flags);
    // A source rectangle (null: the whole source), pivot at the whole source's centre.
    int DrawRotatedRect(int32_t x, int32_t y, const Rect* sourceRect, const Surface* source, float s, float c,
                        uint8_t flags);
    // A source region, pivot at the region's centre.
    int DrawRotatedRegion(int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t sw, int32_t sh, const Surface* source,
                          float s, float c, uint8_t flags);
    // The whole source with the given pivot.
    int DrawRotatedAbout(int32_t x, int32_t y, const Surface* source, float s, float c, int32_t pivotX,
                         int32_t pivotY, uint8_t flags);
    // A source rectangle (null: the whole source) with the given pivot.
    int DrawRotatedRectAbout(int32_t x, int32_t y, const Rect* sourceRect, const Surface* source, float s, float c,
                             int32_t pivotX, int32_t pivotY, uint8_t flags);

    // Tiled blit: fills the destination rectangle, cut to this surface, by repeating the source
    // rectangle (cut to the source) from its top-left corner, also when the destination was cut
    // at the left or top. Sources with an alpha plane blend by it scaled by the alpha byte;
    // others are copied. TILE_BOTH with a 1 x 1 source is a FillRect of that pixel. Returns 0.
    int TileBlit(int32_t dx, int32_t dy, int32_t dw, int32_t dh, const Surface* source, int32_t sx, int32_t sy,
                 int32_t sw, int32_t sh, int32_t mode, uint8_t alpha);
    // TileBlit of a source rectangle (null: the whole source).
    int TileBlitSourceRect(int32_t dx, int32_t dy, int32_t dw, int32_t dh, const Surface* source,
                           const Rect* sourceRect, int32_t mode, uint8_t alpha);
    // TileBlit into a destination rectangle (null: the whole destination).
    int TileBlitDestRect(const Rect* destRect, const Surface* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                         int32_t mode, uint8_t alpha);
    // TileBlit with both rectangles (null: whole destination, whole source).
    int TileBlitRects(const Rect* destRect, const Surface* source, const Rect* sourceRect, int32_t mode,
                      uint8_t alpha);

    // Polygon fills. The clip (null: the whole destination) is cut to this surface in place.
    // A polygon point (x, y) lands on pixel (x + offsetX, y + offsetY). Inside fills paint the
    // spans; outside fills paint the clip's rows above and below the polygon and, on its rows,
    // the gaps between the spans, each gap including the two span end pixels beside it.
    // With the texture: runs copied from the texture, repeating in polygon coordinates (its
    // alpha plane has no effect; an absent or empty texture draws nothing).
    int FillPolygonTextured(const Polygon* polygon, const Surface* texture, Rect* clip, bool inside, int32_t offsetX,
                            int32_t offsetY);
    // With the colour: spans and gaps stored unblended; the full rows and the whole clip go
    // through FillRect with alpha byte 255.
    int FillPolygonColor(const Polygon* polygon, Color color, Rect* clip, bool inside, int32_t offsetX,
                         int32_t offsetY);
    // Copies count pixels of texture row (ty mod height) from column (tx mod width), wrapping
    // to column 0 at the right edge (both moduli non-negative); nothing without a texture.
    static void CopyTextureRow(uint16_t* destination, const Surface* texture, int64_t tx, int64_t ty, int32_t count);

    // Span loops. Each walks a SpanWalk; coverage is scaled by the walk's alpha first.
    // Plain blend of source pixels.
    static void BlendSpan(const SpanWalk& walk);
    // Plain blend of one colour (the source pixel) by the coverage.
    static void FillSpanMasked(const SpanWalk& walk);
    // Layer compositing of source pixels (source step 0 for one colour).
    static void BlendSpanLayer(const SpanWalk& walk);
    // Rows copied forwards, destination alpha set to 255.
    static void CopySpanLayer(const SpanWalk& walk);
    // The pair forms: the same results as BlendSpan, FillSpanMasked and BlendSpanLayer,
    // two pixels per step; a pair with both coverages 255 is stored as one 32-bit word.
    static void BlendSpanPairs(const SpanWalk& walk);
    static void FillSpanMaskedPairs(const SpanWalk& walk);
    static void BlendSpanLayerPairs(const SpanWalk& walk);
    // Rows copied forwards (destination and source steps 1).
    static void CopyRows(const SpanWalk& walk);
    // Pixels copied one by one with steps.
    static void CopySpan(const SpanWalk& walk);
    // Pixels copied one by one with steps, destination alpha set to 255.
    static void CopySpanSteppedLayer(const SpanWalk& walk);
    // The palette entry of each index, with steps.
    static void PaletteSpan(const SpanWalk& walk);
    // The palette entry of each index, with steps, destination alpha set to 255.
    static void PaletteSpanLayer(const SpanWalk& walk);

private:
    enum class BlitKind { Plain, Layer, Mask };
    struct BlitArea;
    bool ClipArea(BlitArea& area, uint32_t flags) const;
    int BlitAny(BlitKind kind, int32_t x, int32_t y, const Surface* source, int32_t sx, int32_t sy,
                int32_t sw, int32_t sh, uint16_t color, uint8_t alpha, uint32_t flags);
    // Layer-composites n pixels from (x, y), step pixels apart, all on the surface.
    void CompositeRun(int32_t x, int32_t y, int32_t n, ptrdiff_t step, uint16_t pixel, const uint8_t* coverage,
                      uint8_t alpha);
    // Plain blend of one pixel when it lies on the surface.
    void BlendPixelAt(int64_t x, int64_t y, uint16_t pixel, uint32_t coverage);
    template <typename Run, typename Rows>
    void FillPolygonAny(const Polygon* polygon, Rect* clip, bool inside, int32_t offsetX, int32_t offsetY, Run&& run,
                        Rows&& rows);
    // Draws n source pixels from (sx, sy) of the source at destination (x, y): copied,
    // through the palette, or blended by the alpha plane scaled by alpha.
    void DrawSourceRow(int32_t x, int32_t y, const Surface& source, int32_t sx, int32_t sy, int32_t n, uint8_t alpha);
    bool OnSurface(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    int32_t width_ = 0;
    int32_t height_ = 0;
    uint16_t* pixels_ = nullptr;
    uint8_t* plane_ = nullptr;
    uint16_t paletteCount_ = 0;
    bool owns_ = false;
    bool hasAlpha_ = false;
    bool paletted_ = false;
    std::unique_ptr<uint16_t[]> ownedPixels_;
    std::unique_ptr<uint8_t[]> ownedPlane_;
};
