#pragma once
// Picture: one named image drawn from the picture's corner, neither scaled nor clipped to the
// picture's size. Every menu background and page panel is one.
#include "gui/Widget.h"
#include "foundation/WideString.h"
#include "graphics/Rect.h"

class Picture : public Widget {
public:
    // 200 x 250 at (0, 0).
    explicit Picture(Widget* parent);
    ~Picture() override;

    void Draw() override;
    // The image's area when the picture draws it as it stands and the image is opaque.
    Rect OpaqueArea(Painter& painter) override;
    // Sets the image name and forgets the cached index (no redraw request).
    void SetImage(const WideString& name);
    // The part of the image to draw; width or height 0 draws the whole image.
    void SetSourceRect(const Rect& rect) { source = rect; }

    WideString image;
    int32_t imageIndex = 0;
    Rect source;
};

class PictureRenderer : public WidgetRenderer {
public:
    void Draw(Widget* widget) override;
};
