/*
 * Owns or borrows a surface's pixel storage and draws filled rectangles, frames and lines on it.
 * Create and CreatePaletted allocate zeroed buffers the surface owns; Attach borrows the caller's
 * buffers, and AttachPaletted copies the palette but borrows the indices. Each of these calls Free
 * first, so a rejected or failed call leaves an empty surface. A paletted surface keeps colours in
 * pixels_ and one index per pixel in plane_; otherwise pixels_ holds one RGB565 value per pixel
 * and plane_ is an optional alpha plane. Fills and frames build a SpanWalk for BlendSpanLayer,
 * while lines write or blend one pixel at a time.
 */
#include "graphics/Surface.h"

#include "graphics/Blend.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

bool ValidSize(int32_t width, int32_t height)
{
    // Zero sizes pass. The product is taken in 64 bits, so two large sides cannot wrap past
    // SURFACE_MAX_PIXELS.
    return width >= 0 && height >= 0 && width <= SURFACE_MAX_SIDE && height <= SURFACE_MAX_SIDE
        && int64_t(width) * height <= SURFACE_MAX_PIXELS;
}

template <typename T>
std::unique_ptr<T[]> AllocateZeroed(size_t n)
{
    // The trailing () value-initialises the array to zero, and nothrow new returns null instead of
    // throwing, which Create turns into RASTER_ERR_NO_MEMORY.
    return std::unique_ptr<T[]>(new (std::nothrow) T[n]());
}

} // namespace

Surface::~Surface() { Free(); }

int Surface::Create(int32_t width, int32_t height, bool withAlpha)
{
    Free();
    if (!ValidSize(width, height))
        return RASTER_ERR_ARGUMENT;
    // A zero area allocates nothing; the surface is still created, with null pixels_ that the
    // drawing calls test for.
    size_t n = size_t(width) * size_t(height);
    if (n) {
        ownedPixels_ = AllocateZeroed<uint16_t>(n);
        if (!ownedPixels_)
            return RASTER_ERR_NO_MEMORY;
        if (withAlpha) {
            ownedPlane_ = AllocateZeroed<uint8_t>(n);
            if (!ownedPlane_) {
                // The pixel buffer is dropped when the alpha plane fails, so a failed Create owns
                // nothing.
                ownedPixels_.reset();
                return RASTER_ERR_NO_MEMORY;
            }
        }
    }
    width_ = width;
    height_ = height;
    pixels_ = ownedPixels_.get();
    plane_ = ownedPlane_.get();
    owns_ = true;
    hasAlpha_ = withAlpha;
    return RASTER_OK;
}

int Surface::Attach(int32_t width, int32_t height, uint16_t* pixels, uint8_t* alpha)
{
    Free();
    if (!ValidSize(width, height))
        return RASTER_ERR_ARGUMENT;
    width_ = width;
    height_ = height;
    // Borrowed buffers: Free only forgets these pointers, so the caller must keep them alive while
    // the surface uses them.
    pixels_ = pixels;
    plane_ = alpha;
    hasAlpha_ = alpha != nullptr;
    return RASTER_OK;
}

int Surface::CreatePaletted(int32_t width, int32_t height, int32_t paletteCount)
{
    Free();
    if (paletteCount < 0 || paletteCount > PALETTE_SIZE || !ValidSize(width, height))
        return RASTER_ERR_ARGUMENT;
    // The palette buffer always has PALETTE_SIZE entries and starts zeroed. The index plane has at
    // least one byte, even for a zero area.
    ownedPixels_ = AllocateZeroed<uint16_t>(PALETTE_SIZE);
    ownedPlane_ = AllocateZeroed<uint8_t>(std::max<size_t>(size_t(width) * size_t(height), 1));
    if (!ownedPixels_ || !ownedPlane_) {
        ownedPixels_.reset();
        ownedPlane_.reset();
        return RASTER_ERR_NO_MEMORY;
    }
    width_ = width;
    height_ = height;
    pixels_ = ownedPixels_.get();
    plane_ = ownedPlane_.get();
    paletteCount_ = uint16_t(paletteCount);
    owns_ = true;
    paletted_ = true;
    return RASTER_OK;
}

int Surface::AttachPaletted(int32_t width, int32_t height, int32_t paletteCount, const uint16_t* palette,
                            uint8_t* indices)
{
    Free();
    if (!palette || !indices || paletteCount < 0 || paletteCount > PALETTE_SIZE || !ValidSize(width, height))
        return RASTER_ERR_ARGUMENT;
    ownedPixels_ = AllocateZeroed<uint16_t>(PALETTE_SIZE);
    if (!ownedPixels_)
        return RASTER_ERR_NO_MEMORY;
    // Only paletteCount entries are copied; the rest of the palette stays zero.
    std::memcpy(ownedPixels_.get(), palette, size_t(paletteCount) * 2);
    width_ = width;
    height_ = height;
    pixels_ = ownedPixels_.get();
    plane_ = indices;
    paletteCount_ = uint16_t(paletteCount);
    paletted_ = true;
    return RASTER_OK;
}

int Surface::Free()
{
    ownedPixels_.reset();
    ownedPlane_.reset();
    width_ = height_ = 0;
    pixels_ = nullptr;
    plane_ = nullptr;
    paletteCount_ = 0;
    // Resetting owns_, hasAlpha_ and paletted_ makes an attached or paletted surface plain and
    // empty again.
    owns_ = hasAlpha_ = paletted_ = false;
    return RASTER_OK;
}

int Surface::Clear()
{
    // A paletted surface is refused, because its pixels_ is a palette rather than one value per
    // pixel.
    if (paletted_)
        return RASTER_ERR_INVALID;
    if (!pixels_)
        return RASTER_ERR_NO_BUFFER;
    size_t n = size_t(width_) * size_t(height_);
    std::memset(pixels_, 0, n * 2);
    // The alpha plane is zeroed along with the pixels when there is one.
    if (plane_)
        std::memset(plane_, 0, n);
    return RASTER_OK;
}

Color Surface::GetPixel(int32_t x, int32_t y) const
{
    // An off-surface point or a missing buffer gives the fixed Color(0, 0, 0, 255).
    if (!pixels_ || !OnSurface(x, y))
        return Color(0, 0, 0, 255);
    size_t i = size_t(y) * size_t(width_) + size_t(x);
    if (paletted_)
        return Color::FromRGB565(pixels_[plane_[i]]);
    // Without an alpha plane the pixel is reported with alpha 255.
    return Color::FromRGB565(pixels_[i], plane_ ? plane_[i] : 255);
}

uint16_t Surface::BlendPixel(uint16_t source, uint8_t coverage, uint16_t destination)
{
    return MixRGB565(source, destination, coverage);
}

void Surface::CompositeRun(int32_t x, int32_t y, int32_t n, ptrdiff_t step, uint16_t pixel, const uint8_t* coverage,
                           uint8_t alpha)
{
    // No bounds check here: callers pass a run already clipped to the surface.
    ptrdiff_t at = ptrdiff_t(y) * width_ + x;
    SpanWalk w;
    w.destination = pixels_ + at;
    w.destinationAlpha = plane_ ? plane_ + at : nullptr;
    w.source = &pixel;
    w.sourceStep = 0;
    w.coverage = coverage;
    w.coverageStep = 0;
    w.alpha = alpha;
    // Step 1 is one horizontal run of n pixels. Any other step makes n one-pixel rows, with step -
    // 1 added as destination skip after each, which gives a vertical run when step is width_.
    if (step == 1) {
        w.count = n;
        w.rows = 1;
    } else {
        w.count = 1;
        w.rows = n;
        w.destinationSkip = step - 1;
    }
    BlendSpanLayer(w);
}

void Surface::BlendPixelAt(int64_t x, int64_t y, uint16_t pixel, uint32_t coverage)
{
    // Takes 64-bit coordinates so line steps can pass any value, and drops points off the surface.
    if (!OnSurface(x, y))
        return;
    uint16_t& d = pixels_[size_t(y) * size_t(width_) + size_t(x)];
    d = PlainBlend(pixel, coverage, d);
}

int Surface::FillRect(int32_t x, int32_t y, int32_t width, int32_t height, Color color, uint8_t alpha)
{
    if (paletted_)
        return RASTER_ERR_INVALID;
    if (width <= 0 || height <= 0 || !pixels_)
        return RASTER_OK;
    // Clamps in 64 bits: x = -5, width = 10 on a 240-wide surface covers columns 0..4.
    int64_t c0 = std::max<int64_t>(x, 0), c1 = std::min<int64_t>(int64_t(x) + width - 1, width_ - 1);
    int64_t r0 = std::max<int64_t>(y, 0), r1 = std::min<int64_t>(int64_t(y) + height - 1, height_ - 1);
    if (c0 > c1 || r0 > r1)
        return RASTER_OK;
    uint16_t pixel = color.ToRGB565();
    // The colour's own alpha is the coverage, and the alpha argument scales it through the walk's
    // alpha field.
    uint8_t coverage = color.Alpha();
    ptrdiff_t at = ptrdiff_t(r0) * width_ + ptrdiff_t(c0);
    SpanWalk w;
    w.destination = pixels_ + at;
    w.destinationAlpha = plane_ ? plane_ + at : nullptr;
    w.source = &pixel;
    w.sourceStep = 0;
    w.coverage = &coverage;
    w.coverageStep = 0;
    w.count = int32_t(c1 - c0 + 1);
    w.rows = int32_t(r1 - r0 + 1);
    w.destinationSkip = width_ - w.count;
    w.alpha = alpha;
    // Full-width rows are contiguous in memory, so they merge into one run of count * rows pixels.
    if (w.count == width_) { // whole rows: one run
        w.count *= w.rows;
        w.rows = 1;
        w.destinationSkip = 0;
    }
    BlendSpanLayer(w);
    return RASTER_OK;
}

int Surface::Fill(const Rect* rect, Color color, uint8_t alpha)
{
    // A null rect fills the whole surface.
    if (!rect)
        return FillRect(0, 0, width_, height_, color, alpha);
    return FillRect(rect->x, rect->y, rect->width, rect->height, color, alpha);
}

int Surface::DrawFrame(int32_t x, int32_t y, int32_t width, int32_t height, Color color, uint8_t alpha)
{
    if (paletted_)
        return RASTER_ERR_INVALID;
    if (width <= 0 || height <= 0 || !pixels_)
        return RASTER_OK;
    int64_t right = int64_t(x) + width - 1, bottom = int64_t(y) + height - 1;
    int64_t c0 = std::max<int64_t>(x, 0), c1 = std::min<int64_t>(right, width_ - 1);
    int64_t r0 = std::max<int64_t>(y, 0), r1 = std::min<int64_t>(bottom, height_ - 1);
    if (c0 > c1 || r0 > r1)
        return RASTER_OK;
    uint16_t pixel = color.ToRGB565();
    uint8_t coverage = color.Alpha();
    int32_t columns = int32_t(c1 - c0 + 1);
    // An edge is drawn only if its unclamped row lies on the surface, so a frame whose top is
    // above the surface has no top edge.
    if (y >= 0 && y < height_)
        CompositeRun(int32_t(c0), y, columns, 1, pixel, &coverage, alpha);
    if (bottom >= 0 && bottom < height_)
        CompositeRun(int32_t(c0), int32_t(bottom), columns, 1, pixel, &coverage, alpha);
    // The sides run strictly between the clamped top and bottom rows.
    int32_t sideRows = int32_t(r1 - r0 - 1);
    // A frame of height 1 gives r1 - r0 - 1 = -1 and height 2 gives 0; neither draws sides.
    if (sideRows > 0) {
        // A side is drawn at its unclamped column only when that column is on the surface,
        // stepping width_ per row.
        if (x >= 0 && x < width_)
            CompositeRun(x, int32_t(r0 + 1), sideRows, width_, pixel, &coverage, alpha);
        if (right >= 0 && right < width_)
            CompositeRun(int32_t(right), int32_t(r0 + 1), sideRows, width_, pixel, &coverage, alpha);
    }
    return RASTER_OK;
}

int Surface::DrawFrameRect(const Rect* rect, Color color, uint8_t alpha)
{
    if (!rect)
        return DrawFrame(0, 0, width_, height_, color, alpha);
    return DrawFrame(rect->x, rect->y, rect->width, rect->height, color, alpha);
}

int Surface::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Color color)
{
    if (paletted_)
        return RASTER_ERR_INVALID;
    if (!pixels_)
        return RASTER_OK;
    int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    // The axis with the larger distance is major, and a tie makes y major.
    bool xMajor = std::llabs(dx) > std::llabs(dy);
    int64_t major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
    int64_t majorDiff = xMajor ? dx : dy, minorDiff = xMajor ? dy : dx;
    int64_t majorSize = xMajor ? width_ : height_, minorSize = xMajor ? height_ : width_;
    // Slope is the minor change per major step in 16.16 fixed point; the division truncates toward
    // zero.
    int64_t slope = majorDiff == 0 ? 0 : minorDiff * 65536 / majorDiff;
    int64_t dir = majorDiff > 0 ? 1 : -1;
    // Steps k = 0 .. |M| at major0 + dir * k; only those on the surface can draw.
    int64_t steps = std::llabs(majorDiff);
    // Clips the step range to the surface along the major axis: x0 = -10 going right starts at k =
    // 10.
    int64_t k0 = 0, k1 = steps;
    if (dir > 0) {
        k0 = std::max<int64_t>(k0, -major0);
        k1 = std::min<int64_t>(k1, majorSize - 1 - major0);
    } else {
        k0 = std::max<int64_t>(k0, major0 - (majorSize - 1));
        k1 = std::min<int64_t>(k1, major0);
    }
    uint16_t pixel = color.ToRGB565();
    // The added 0x8000 rounds the minor coordinate to the nearest pixel.
    int64_t acc0 = minor0 * 65536 + 0x8000;
    for (int64_t k = k0; k <= k1; k++) {
        int64_t major = major0 + dir * k;
        // The minor coordinate is computed from the start for each k, not accumulated, so a
        // clipped start does not shift the line.
        int64_t minor = (acc0 + dir * k * slope) >> 16;
        if (minor < 0 || minor >= minorSize)
            continue;
        int64_t px = xMajor ? major : minor, py = xMajor ? minor : major;
        pixels_[size_t(py) * size_t(width_) + size_t(px)] = pixel;
    }
    return RASTER_OK;
}

int Surface::DrawLineAA(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Color color, uint8_t alpha)
{
    if (paletted_)
        return RASTER_ERR_INVALID;
    if (!pixels_)
        return RASTER_OK;
    uint16_t pixel = color.ToRGB565();
    // Both endpoints get full coverage, scaled by alpha.
    uint32_t full = ScaleCoverage(255, alpha);
    if (x0 == x1 && y0 == y1) {
        BlendPixelAt(x0, y0, pixel, full);
        return RASTER_OK;
    }
    bool xMajor = std::llabs(int64_t(x1) - x0) > std::llabs(int64_t(y1) - y0);
    // Swapping the endpoints makes the major coordinate increase, so span is at least 1 below.
    if ((xMajor && x1 < x0) || (!xMajor && y1 < y0)) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    BlendPixelAt(x0, y0, pixel, full);
    BlendPixelAt(x1, y1, pixel, full);
    int64_t major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
    int64_t span = xMajor ? int64_t(x1) - x0 : int64_t(y1) - y0;
    int64_t minorDiff = xMajor ? int64_t(y1) - y0 : int64_t(x1) - x0;
    int64_t majorSize = xMajor ? width_ : height_, minorSize = xMajor ? height_ : width_;
    // span is nonzero: the endpoints differ, and the major difference is the larger one, made
    // positive by the swap.
    int64_t slope = minorDiff * 65536 / span;
    // Interior steps 1 .. span - 1 are clipped to the surface along the major axis; the endpoints
    // are already drawn.
    int64_t k0 = std::max<int64_t>(1, -major0), k1 = std::min<int64_t>(span - 1, majorSize - 1 - major0);
    for (int64_t k = k0; k <= k1; k++) {
        // With no half offset, m is the lower of the two pixels and f the fraction in 1/256ths.
        // Example: acc = 3 * 65536 + 0x4000 gives m = 3 and f = 64, so row 3 gets 191 and row 4
        // gets 64.
        int64_t acc = minor0 * 65536 + k * slope;
        int64_t m = acc >> 16;
        uint32_t f = uint32_t(acc >> 8) & 0xFF;
        if (m < 0 || m + 1 >= minorSize)
            continue; // the pair draws only when both of its pixels lie on the surface
        int64_t major = major0 + k;
        if (xMajor) {
            BlendPixelAt(major, m, pixel, ScaleCoverage(255 - f, alpha));
            BlendPixelAt(major, m + 1, pixel, ScaleCoverage(f, alpha));
        } else {
            BlendPixelAt(m, major, pixel, ScaleCoverage(255 - f, alpha));
            BlendPixelAt(m + 1, major, pixel, ScaleCoverage(f, alpha));
        }
    }
    return RASTER_OK;
}
