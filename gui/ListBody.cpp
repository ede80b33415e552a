#include "gui/ListBody.h"

#include "gui/Coordinates.h"
#include "gui/NinePartFrame.h"
#include "gui/Painter.h"
#include "gui/ScrollBar.h"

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
    if (frame.Resolve(painter) == 0)
        return false;
    DrawNinePartFrame(painter, frame.index, x, y, w, h);
    return true;
}

void LayOutScrolledBody(Widget& owner, ScrollBar*& bar, ListBody*& body)
{
    const int32_t x = owner.x, y = owner.y, w = owner.width, h = owner.height;
    if (!bar)
        bar = new ScrollBar(&owner);
    bar->MoveTo(WrapSub(WrapAdd(x, w), SCROLL_BAR_WIDTH), y);
    bar->SetHeight(h);
    if (!body)
        body = new ListBody(&owner);
    body->SetPosition(x, y);
    body->SetSize(WrapSub(WrapSub(w, SCROLL_BAR_WIDTH), 1), h);
}
