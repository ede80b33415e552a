/*
 * Shows a 19 x 19 toggle box. A press on an enabled box flips isChecked, and SetChecked sets it;
 * both report through OnCheckChanged, which fires checkChanged only while the box is enabled. The
 * renderer draws the box image, then the tick 2 pixels right and down when the box is checked.
 */
#include "gui/CheckBox.h"

#include "gui/Coordinates.h"
#include "gui/Painter.h"

CheckBox::CheckBox(Widget* parent)
    : Widget(parent)
    , tickImage(u"_menu\\CheckBoxItem.pzi")
    , boxImage(u"_menu\\CheckBox.pzi")
{
    width = 19;
    height = 19;
    renderer = new CheckBoxRenderer;
}

CheckBox::~CheckBox() = default;

void CheckBox::Draw()
{
    DrawRendererFirst();
}

void CheckBox::OnStylusDown(StylusEvent*)
{
    if (!IsEnabled())
        return;
    isChecked = !isChecked;
    ChangeEvent e(this);
    OnCheckChanged(&e);
    RequestRedraw();
}

void CheckBox::OnCheckChanged(WidgetEvent* e)
{
    if (IsEnabled())
        checkChanged.Fire(e);
}

void CheckBox::SetChecked(bool flag)
{
    // isChecked is a byte, so it is compared as a bool: setting the current state again fires no
    // change, but the redraw is still requested.
    if (flag != (isChecked != 0)) {
        isChecked = flag;
        ChangeEvent e(this);
        OnCheckChanged(&e);
    }
    RequestRedraw();
}

void CheckBoxRenderer::Draw(Widget* widget)
{
    auto* box = static_cast<CheckBox*>(widget);
    Painter* painter = CurrentPainter();
    if (!painter)
        return;
    const Rect whole;
    painter->DrawNamedImage(box->x, box->y, box->boxImage, &box->boxIndex, whole);
    if (box->isChecked)
        painter->DrawNamedImage(WrapAdd(box->x, 2), WrapAdd(box->y, 2), box->tickImage, &box->tickIndex, whole);
}
