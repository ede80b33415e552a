/*
 * The constructor and every resize run LayOut, which makes the scroll bar and body once and
 * afterwards only moves and sizes them.
 */
#include "gui/ScrolledPanel.h"

#include "gui/Coordinates.h"

ScrolledPanel::ScrolledPanel(Widget* parent, WidgetRenderer* look)
    : Widget(parent)
{
    x = 10;
    y = 10;
    width = 100;
    height = 100;
    renderer = look;
    LayOut();
}

ScrolledPanel::~ScrolledPanel() = default;

void ScrolledPanel::Draw()
{
    Widget::Draw();
    if (renderer)
        renderer->Draw(this);
}

void ScrolledPanel::SetSize(int32_t w, int32_t h)
{
    Widget::SetSize(w, h);
    LayOut();
}

void ScrolledPanel::LayOut()
{
    if (!scrollBar)
        scrollBar = new ScrollBar(this);
    // For the default 100 x 100 at (10, 10) the bar goes to x 89 and the body is 78 wide, leaving
    // a one-pixel gap at x 88.
    scrollBar->MoveTo(WrapSub(WrapAdd(x, width), SCROLL_BAR_WIDTH), y);
    scrollBar->SetHeight(height);
    if (!body)
        body = new ListBody(this);
    body->SetPosition(x, y);
    body->SetSize(WrapSub(WrapSub(width, SCROLL_BAR_WIDTH), 1), height);
}
