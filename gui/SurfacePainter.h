#pragma once
// SurfacePainter: the Painter on a target Surface, with a table of named images and four font
// slots. Neither the images nor the fonts nor the target are owned; a screen registers the
// menu images, fills the font slots and points the target at the screen before drawing.
#include "gui/Painter.h"

#include <cstdint>
#include <vector>

class BitmapFont;
class Surface;

class SurfacePainter final : public Painter {
public:
    // Empty lists, no target, no fonts.
    SurfacePainter() = default;
    ~SurfacePainter();
    SurfacePainter(const SurfacePainter&) = delete;
    SurfacePainter& operator=(const SurfacePainter&) = delete;

    // Appends a name with its image (which may be absent) at the same position.
    void AddImage(const Surface* image, WideString name);
    // Empties both lists.
    void Clear();
    // The image at a 0-based position, or null past the count.
    const Surface* ImageAt(uint32_t i) const { return i < images.size() ? images[i] : nullptr; }
    uint32_t ImageCount() const { return uint32_t(images.size()); }

    void DrawImage(int32_t x, int32_t y, int32_t index, int32_t mode, const Rect* source, const Rect* size) override;
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color) override;
    void DrawText(int32_t x, int32_t y, const WideString& text, uint32_t flags, const Rect* clip) override;
    void MeasureText(const WideString& text, int32_t* width, int32_t* height, uint32_t flags) override;
    Rect OpaqueArea(int32_t x, int32_t y, int32_t index, const Rect* source) override;

    Surface* target = nullptr;
    // FONT_REGULAR ("images\font2"), FONT_BOLD ("images\fontbold"), FONT_20 ("images\font20"),
    // FONT_SMALL ("images\fontsmall").
    const BitmapFont* fonts[FONT_SLOT_COUNT] = {};

private:
    // True when every pixel a draw may touch within `area` lies in the covered area.
    bool Covered(Rect area) const;

    std::vector<const Surface*> images;
};
