/*
 * Gives a label its default box and renderer. The renderer draws the text at the left edge, the
 * horizontal centre or the right edge, as the flags say, clipped to the label's rectangle.
 */
#include "gui/Label.h"

#include "gui/Coordinates.h"
#include "gui/Painter.h"

Label::Label(Widget* parent)
    : Widget(parent)
{
    x = 10;
    y = 10;
    width = 100;
    height = 20;
    renderer = new LabelRenderer;
}

Label::~Label() = default;

void Label::Draw()
{
    DrawRendererFirst();
}

void LabelRenderer::Draw(Widget* widget)
{
    auto* label = static_cast<Label*>(widget);
    Painter* painter = CurrentPainter();
    if (!painter)
        return;
    uint32_t flags = uint32_t(label->flags);
    int32_t at = label->x;
    // TEXT_CENTER wins when both alignment flags are set. For example, x 10 and width 100 put a
    // centred text's anchor at 60 and a right-aligned one at 110.
    if (flags & TEXT_CENTER)
        at = WrapAdd(label->x, label->width / 2);
    else if (flags & TEXT_RIGHT)
        at = WrapAdd(label->x, label->width);
    Rect clip(label->x, label->y, label->width, label->height);
    painter->DrawText(at, label->y, label->text, flags, &clip);
}
