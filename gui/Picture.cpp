#include "gui/Picture.h"

#include "gui/Painter.h"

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

void Picture::SetImage(const WideString& name)
{
    image = name;
    imageIndex = 0;
}

void PictureRenderer::Draw(Widget* widget)
{
    auto* picture = static_cast<Picture*>(widget);
    if (Painter* painter = CurrentPainter())
        painter->DrawNamedImage(picture->x, picture->y, picture->image, &picture->imageIndex, picture->source);
}
