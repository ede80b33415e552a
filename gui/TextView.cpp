/*
 * Shows a text that scrolls by pixels. Overflow measures the text with the current painter and
 * returns how far it exceeds the view height, less a 6-pixel margin. TextTop maps a bar value onto
 * that overflow to give the y of the first line, which the renderer uses directly, so the bar's
 * value alone holds the scroll position. OnWheel turns lines into a target shift and back into a
 * bar value.
 */
#include "gui/TextView.h"

#include "foundation/Saturate.h"
#include "gui/Coordinates.h"
#include "gui/Painter.h"

#include <algorithm>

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
    // Only a redraw is needed, since the renderer recomputes the text's top from the bar at draw
    // time.
    RequestRedraw();
    return 1;
}

int64_t TextView::Overflow() const
{
    Painter* painter = CurrentPainter();
    if (!painter)
        return 0;
    int32_t tw = 0;
    int32_t th = 0;
    painter->MeasureText(text, &tw, &th, uint32_t(textFlags));
    // Example: text 250 high in a view 200 high overflows by 250 - 200 + 6 = 56; text that fits
    // gives 0.
    return std::max<int64_t>(int64_t(th) - height + 6, 0);
}

int32_t TextView::TextTop(int64_t overflow, double value) const
{
    const int32_t by = body ? body->y : y;
    return SaturateToInt32(double(by) - double(overflow) * value);
}

bool TextView::OnWheel(int32_t notches)
{
    Painter* painter = CurrentPainter();
    const int64_t overflow = Overflow();
    if (!painter || overflow == 0 || !scrollBar)
        return true;
    int32_t tw = 0;
    int32_t line = 0;
    // Measuring an empty text gives the height of one line, which is the step per notch.
    painter->MeasureText(WideString(), &tw, &line, uint32_t(textFlags));
    const int64_t top = body ? body->y : y;
    // Shown is how far the text is currently shifted up.
    const int64_t shown = top - TextTop(overflow, scrollBar->GetValue());
    const int64_t target = std::clamp(shown - int64_t(notches) * line, int64_t(0), overflow);
    // A quarter pixel off the target, on the side from which the truncation toward zero of the
    // text's top lands on it.
    const double nudge = top - target >= 0 ? -0.25 : 0.25;
    scrollBar->SetValue(target == overflow ? 1.0 : target == 0 ? 0.0 : (double(target) + nudge) / double(overflow));
    return true;
}

void TextViewRenderer::Draw(Widget* widget)
{
    auto* view = static_cast<TextView*>(widget);
    Painter* painter = CurrentPainter();
    if (!painter)
        return;
    const uint32_t flags = uint32_t(view->textFlags);
    const int64_t overflow = view->Overflow();
    const int32_t bx = view->body ? view->body->x : view->x;
    const int32_t drawY = view->TextTop(overflow, view->scrollBar ? view->scrollBar->GetValue() : 0.0);
    // The clip is the view inset by 3 pixels on each side.
    const Rect clip(WrapAdd(view->x, 3), WrapAdd(view->y, 3), WrapSub(view->width, 6), WrapSub(view->height, 6));
    painter->DrawText(WrapAdd(bx, 3), drawY, view->text, flags, &clip);
}
