/*
 * Gives list bodies a default box and a renderer that draws the nine-part list frame over the
 * widget, with the frame image found once through its ImageRef.
 */
#include "gui/ListBody.h"

#include "gui/NinePartFrame.h"
#include "gui/Painter.h"

ListBody::ListBody(Widget* parent)
    : Widget(parent)
{
    x = 10;
    y = 10;
    width = 115;
    height = 28;
    renderer = new ListBodyRenderer;
}

ListBody::~ListBody() = default;

void ListBody::Draw()
{
    DrawRendererFirst();
}

void ListBodyRenderer::Draw(Widget* widget)
{
    if (Painter* painter = CurrentPainter())
        DrawFrame(*painter, widget->x, widget->y, widget->width, widget->height);
}

bool ListBodyRenderer::DrawFrame(Painter& painter, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // When the image cannot be resolved, nothing is drawn and false tells the caller the frame is
    // missing.
    if (frame.Resolve(painter) == 0)
        return false;
    DrawNinePartFrame(painter, frame.index, x, y, w, h);
    return true;
}
