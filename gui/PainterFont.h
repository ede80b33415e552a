#pragma once
// The font interface of the SurfacePainter: what it needs of a font to draw and measure text.
#include "foundation/WideString.h"
#include "graphics/Rect.h"

#include <cstdint>

class Surface;

class PainterFont {
public:
    virtual ~PainterFont() = default;
    // Width (the widest line's advance + 2) and height (line height x lines) of the text;
    // leaves both untouched when the font cannot measure.
    virtual void MeasureText(const WideString& text, int32_t* width, int32_t* height) const = 0;
    // Draws the text with its first line's top-left corner at (x, y).
    virtual void DrawText(int32_t x, int32_t y, const WideString& text, Surface* target) const = 0;
    // Draws the text cut to the clip rectangle.
    virtual void DrawTextClipped(int32_t x, int32_t y, const WideString& text, const Rect& clip,
                                 Surface* target) const = 0;
};
