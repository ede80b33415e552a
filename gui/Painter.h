#pragma once
// Painter: the drawing interface of the widget renderers. Images are referred to by name: a
// renderer looks a name up once with FindImage and keeps the 1-based index (0: look it up
// again). Texts are drawn with a font chosen by the TEXT_* flags.
#include "foundation/WideString.h"
#include "graphics/Rect.h"

#include <cstdint>
#include <vector>

// Image modes of DrawImage; any other value draws nothing.
enum : int32_t {
    IMAGE_PLAIN = 0,           // the image or its source rectangle at (x, y)
    IMAGE_TILE_VERTICAL = 2,   // repeated down over the size rectangle's width and height
    IMAGE_TILE_HORIZONTAL = 3, // repeated across
    IMAGE_TILE_BOTH = 4,       // repeated both ways
};

// Text flags; other bits have no effect.
enum : uint32_t {
    TEXT_BOLD = 1,       // the bold font
    TEXT_CENTER = 2,     // x is the horizontal centre of the text
    TEXT_RIGHT = 8,      // x is the right edge of the text (TEXT_CENTER wins)
    TEXT_FONT_20 = 0x20, // the large font (wins over TEXT_SMALL and TEXT_BOLD)
    TEXT_SMALL = 0x40,   // the small font (wins over TEXT_BOLD)
};

// The font slots that the flags choose from.
enum : int32_t {
    FONT_REGULAR = 0,
    FONT_BOLD = 1,
    FONT_20 = 2,
    FONT_SMALL = 3,
    FONT_SLOT_COUNT = 4,
};

// The slot that draws and measures text with the given flags.
int32_t FontSlotFor(uint32_t flags);

class Painter {
public:
    // Draws image index (1-based) at (x, y) in a mode: a source rectangle (null: the whole
    // image), and for the tile modes the size rectangle whose width and height are covered.
    virtual void DrawImage(int32_t x, int32_t y, int32_t index, int32_t mode, const Rect* source, const Rect* size) = 0;
    // Fills a rectangle with a packed 0xAARRGGBB colour; its alpha gives the coverage.
    virtual void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color) = 0;
    // Draws text with its top at y, aligned on x by the flags, within the clip (null: none).
    virtual void DrawText(int32_t x, int32_t y, const WideString& text, uint32_t flags, const Rect* clip) = 0;
    // Width and height of the text in the font of the flags; 0 x 0 without that font.
    virtual void MeasureText(const WideString& text, int32_t* width, int32_t* height, uint32_t flags) = 0;

    // The target area that a plain draw of image index at (x, y) (source as for DrawImage)
    // writes whole without reading it; empty when the draw blends or the painter cannot tell.
    virtual Rect OpaqueArea(int32_t, int32_t, int32_t, const Rect*) { return Rect(); }

    // An area that a later draw of this frame repaints whole: a draw that would touch only
    // pixels inside it may be left out. Empty: none.
    Rect covered;

    // 1-based position of the first registered name equal to name, 0 when none.
    int32_t FindImage(const WideString& name) const;
    uint32_t NameCount() const { return uint32_t(names.size()); }

    // The index of a named image, looked up when *index is 0 and kept there; 0 when the name is
    // empty or not registered.
    int32_t NamedImage(const WideString& name, int32_t* index);
    // The source rectangle to draw with: null (the whole image) when its width or height is 0.
    static const Rect* SourcePart(const Rect& source)
    {
        return source.width != 0 && source.height != 0 ? &source : nullptr;
    }
    // Draws a named image at (x, y) in IMAGE_PLAIN mode, looking the name up when *index is 0
    // and caching the result: with the source rectangle when its width and height are not 0,
    // else the whole image. False when the name is empty or not registered (nothing drawn).
    bool DrawNamedImage(int32_t x, int32_t y, const WideString& name, int32_t* index, const Rect& source);

protected:
    Painter() = default;
    // Not virtual: a painter is deleted as its own type.
    ~Painter() = default;

    void AddName(WideString name) { names.push_back(std::move(name)); }
    void ClearNames() { names.clear(); }

private:
    std::vector<WideString> names;
};

// The painter of the current manager, or null.
Painter* CurrentPainter();
// Measures with the current painter; 0 x 0 without one.
void MeasureWithCurrentPainter(const WideString& text, uint32_t flags, int32_t* width, int32_t* height);
