#include "gui/TextView.h"

#include "foundation/Saturate.h"
#include "gui/Coordinates.h"
#include "gui/Painter.h"

TextView::TextView(Widget* parent)
    : ScrolledPanel(parent, new TextViewRenderer)
{
    scrollBar->valueChanged.Bind(&TextView::OnScrolled, this);
}

TextView::~TextView() = default;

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
