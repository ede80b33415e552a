/*
 * Picture construction, image-name setting and its renderer, which draws the named image at the
 * picture's corner through the current painter, plus the opaque-area answer taken from the
 * painter.
 */
#include "gui/Picture.h"

#include "gui/Painter.h"

#include <typeinfo>

Picture::Picture(Widget* parent)
    : Widget(parent)
{
    width = 200;
    height = 250;
    renderer = new PictureRenderer;
}

Picture::~Picture() = default;

void Picture::Draw()
{
    DrawRendererFirst();
}

Rect Picture::OpaqueArea(Painter& painter)
{
    // Only the plain picture renderer is known to draw the image first.
    if (typeid(*this) != typeid(Picture) || !renderer || typeid(*renderer) != typeid(PictureRenderer) || image.IsEmpty())
        return Rect();
    // The index is resolved and cached here too, so the renderer's later draw skips the lookup.
    if (!painter.NamedImage(image, &imageIndex))
        return Rect();
    return painter.OpaqueArea(x, y, imageIndex, Painter::SourcePart(source));
}

void Picture::SetImage(const WideString& name)
{
    image = name;
    // Zeroing the cache makes the next NamedImage look the new name up; keeping the old index
    // would draw the previous image.
    imageIndex = 0;
}

void PictureRenderer::Draw(Widget* widget)
{
    auto* picture = static_cast<Picture*>(widget);
    if (Painter* painter = CurrentPainter())
        painter->DrawNamedImage(picture->x, picture->y, picture->image, &picture->imageIndex, picture->source);
}
