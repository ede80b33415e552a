/*
 * Carries out the Painter calls on a target Surface. Images are addressed by a 1-based index into
 * the list that AddImage fills, and fonts by the slot FontSlotFor picks from the text flags.
 * Image, fill and clipped-text draws first consult the painter's covered rectangle, which
 * Widget::Draw sets from the opaque area of a later sibling; a draw lying wholly inside it is
 * skipped. OpaqueArea supplies that area: where a plain draw of an image without a plane or
 * palette would land, clipped to the target.
 */
#include "gui/SurfacePainter.h"

#include "gui/Coordinates.h"

#include "graphics/BitmapFont.h"
#include "graphics/Color.h"
#include "graphics/Surface.h"

namespace {

// Where a plain draw puts the image: the part of source cut to the image (all of it without a
// source) lands in place, as if the whole source rectangle were drawn at (x, y).
Rect PlainPlacement(int32_t x, int32_t y, const Surface& image, const Rect* source, Rect& part)
{
    // Part starts as the whole image, so that without a source the tiled draws still get a tile
    // rectangle.
    part = Rect(0, 0, image.Width(), image.Height());
    if (!source)
        return Rect(x, y, image.Width(), image.Height());
    part = *source;
    part.ClipTo(0, 0, image.Width(), image.Height());
    // Example: a source (-4, 0, 20, 10) on a 16 x 16 image clips to part (0, 0, 16, 10), placed at
    // x - (-4 - 0) = x + 4. The kept columns thus land where they would if the whole source were
    // drawn at x.
    return Rect(WrapSub(x, int64_t(source->x) - part.x), WrapSub(y, int64_t(source->y) - part.y), part.width,
                part.height);
}

} // namespace

SurfacePainter::~SurfacePainter()
{
    Clear();
}

void SurfacePainter::AddImage(const Surface* image, WideString name)
{
    AddName(std::move(name));
    images.push_back(image);
}

void SurfacePainter::Clear()
{
    ClearNames();
    images.clear();
}

bool SurfacePainter::Covered(Rect area) const
{
    // An empty cover means nothing is covered, so every draw goes ahead.
    if (covered.width <= 0 || covered.height <= 0)
        return false;
    // The area is cut to the target first, so pixels off the target do not keep a draw alive. An
    // area wholly off the target is never reported covered.
    area.ClipTo(0, 0, target->Width(), target->Height());
    return area.width > 0 && area.height > 0 && covered.Contains(&area);
}

Rect SurfacePainter::OpaqueArea(int32_t x, int32_t y, int32_t index, const Rect* source)
{
    // The index is 1-based: 1 names images[0], while 0, negatives and anything past the count give
    // an empty Rect, which covers nothing.
    if (!target || index <= 0 || uint32_t(index) > images.size())
        return Rect();
    const Surface* image = images[uint32_t(index) - 1];
    // Only an image without coverage or palette is copied as it stands.
    if (!image || image->Plane() || image->IsPaletted())
        return Rect();
    Rect part;
    Rect area = PlainPlacement(x, y, *image, source, part);
    // Clipped to the target, like the areas Covered compares against it.
    area.ClipTo(0, 0, target->Width(), target->Height());
    return area;
}

void SurfacePainter::DrawImage(int32_t x, int32_t y, int32_t index, int32_t mode, const Rect* source,
                               const Rect* size)
{
    if (!target || index <= 0 || uint32_t(index) > images.size())
        return;
    const Surface* image = images[uint32_t(index) - 1];
    if (!image)
        return;
    // The source rectangle is cut to the image; a plain draw keeps the kept part in place.
    Rect part;
    const Rect placed = PlainPlacement(x, y, *image, source, part);
    // A source lying wholly outside the image draws nothing; without a source, part is the whole
    // image and the draw goes on.
    if (source && (part.width <= 0 || part.height <= 0))
        return;
    switch (mode) {
    case IMAGE_PLAIN:
        if (Covered(placed))
            return;
        // Without a source, placed equals (x, y) with the image's size, so the whole image is
        // blitted there.
        if (source)
            target->Blit(placed.x, placed.y, image, part.x, part.y, part.width, part.height, 255, 0);
        else
            target->BlitRect(x, y, image, nullptr, 255, 0);
        return;
    case IMAGE_TILE_VERTICAL:
    case IMAGE_TILE_HORIZONTAL:
    case IMAGE_TILE_BOTH: {
        // Tiling needs a size; without one nothing is drawn.
        if (!size)
            return;
        int32_t tile = mode == IMAGE_TILE_VERTICAL ? TILE_VERTICAL
                       : mode == IMAGE_TILE_HORIZONTAL ? TILE_HORIZONTAL
                                                        : TILE_BOTH;
        // Only the size's width and height are used; its x and y are ignored. The tile is part:
        // the clipped source, or the whole image.
        Rect destination(x, y, size->width, size->height);
        if (Covered(destination))
            return;
        target->TileBlitRects(&destination, image, &part, tile, 255);
        return;
    }
    default:
        return;
    }
}

void SurfacePainter::FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color)
{
    if (target && !Covered(Rect(x, y, width, height)))
        target->FillRect(x, y, width, height, Color::FromValue(color), 255);
}

void SurfacePainter::DrawText(int32_t x, int32_t y, const WideString& text, uint32_t flags, const Rect* clip)
{
    if (!target)
        return;
    const BitmapFont* font = fonts[FontSlotFor(flags)];
    if (!font)
        return;
    // Example: text measured 40 wide at x 100 starts at 80 when centered and at 60 when
    // right-aligned; a negative width gives no shift.
    if (flags & (TEXT_CENTER | TEXT_RIGHT)) {
        int32_t w = 0;
        int32_t h = 0;
        font->MeasureText(text, w, h);
        int64_t shift = w < 0 ? 0 : ((flags & TEXT_CENTER) ? w / 2 : w);
        x = WrapSub(x, shift);
    }
    if (clip) {
        // The clip's first column and row stay free; its right and bottom edges stay.
        Rect inner(WrapAdd(clip->x, 1), WrapAdd(clip->y, 1), WrapSub(clip->width, 1), WrapSub(clip->height, 1));
        // The draw is skipped only when the inner clip is covered and HasGlyphs holds for the
        // text; otherwise it is drawn clipped to inner.
        if (Covered(inner) && font->HasGlyphs(text))
            return;
        font->DrawTextClipped(x, y, text, &inner, target);
    } else {
        font->DrawText(x, y, text, target);
    }
}

void SurfacePainter::MeasureText(const WideString& text, int32_t* width, int32_t* height, uint32_t flags)
{
    *width = 0;
    *height = 0;
    // The outputs are zeroed first, so an empty font slot reports 0 x 0.
    if (const BitmapFont* font = fonts[FontSlotFor(flags)])
        font->MeasureText(text, *width, *height);
}
