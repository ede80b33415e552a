#include "gui/TextView.h"

#include "foundation/Saturate.h"
#include "gui/Coordinates.h"
#include "gui/Painter.h"

TextView::TextView(Widget* parent)
    : Widget(parent)
{
    x = 10;
    y = 10;
    width = 100;
    height = 100;
    renderer = new TextViewRenderer;
    LayOutScrolledBody(*this, scrollBar, body);
    scrollBar->valueChanged.Bind(&TextView::OnScrolled, this);
}

TextView::~TextView() = default;

void TextView::Draw()
{
    Widget::Draw();
    if (renderer)
        renderer->Draw(this);
}

void TextView::SetSize(int32_t w, int32_t h)
{
    Widget::SetSize(w, h);
    LayOutScrolledBody(*this, scrollBar, body);
}

void TextView::SetText(const WideString& text_)
{
    text = text_;
    RequestRedraw();
}

int32_t TextView::OnScrolled(WidgetEvent*)
{
    RequestRedraw();
    return 1;
}

void TextViewRenderer::Draw(Widget* widget)
{
    auto* view = static_cast<TextView*>(widget);
    Painter* painter = CurrentPainter();
    if (!painter)
        return;
    const uint32_t flags = uint32_t(view->textFlags);
    int32_t tw = 0;
    int32_t th = 0;
    painter->MeasureText(view->text, &tw, &th, flags);
    int64_t overflow = int64_t(th) - view->height + 6;
    if (overflow < 0)
        overflow = 0;
    const int32_t bx = view->body ? view->body->x : view->x;
    const int32_t by = view->body ? view->body->y : view->y;
    const double value = view->scrollBar ? view->scrollBar->GetValue() : 0.0;
    const int32_t drawY = SaturateToInt32(double(by) - double(overflow) * value);
    const Rect clip(WrapAdd(view->x, 3), WrapAdd(view->y, 3), WrapSub(view->width, 6), WrapSub(view->height, 6));
    painter->DrawText(WrapAdd(bx, 3), drawY, view->text, flags, &clip);
}
