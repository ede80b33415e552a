/*
 * Pairs a CheckBox with a caption Label. Changes of the box are fired again as the check label's
 * own checkChanged. A press on the caption is passed to the box as a press, so a tap on either one
 * toggles it.
 */
#include "gui/CheckLabel.h"

#include "gui/Coordinates.h"

CheckLabel::CheckLabel(Widget* parent)
    : Widget(parent)
{
    x = 10;
    y = 10;
    width = 100;
    height = 25;
    box = new CheckBox(this);
    box->MoveTo(WrapSub(WrapAdd(x, width), box->width), y);
    box->checkChanged.Bind(&CheckLabel::OnBoxChanged, this);
    captionLabel = new Label(this);
    // With width 100 the 19-wide box goes to x 10 + 100 - 19 = 91, and the caption gets 100 - 19 -
    // 5 = 76 pixels.
    captionLabel->SetRect(x, y, WrapSub(WrapSub(width, box->width), 5), height);
    captionLabel->SetText(u"CheckLabel");
    captionLabel->events[WIDGET_EVENT_STYLUS_DOWN].Bind(&CheckLabel::OnCaptionPressed, this);
}

CheckLabel::~CheckLabel() = default;

void CheckLabel::SetSize(int32_t w, int32_t h)
{
    width = w;
    height = h;
    captionLabel->SetRect(x, y, WrapSub(WrapSub(w, box->width), 5), h);
    box->MoveTo(WrapSub(WrapAdd(x, w), box->width), y);
}

void CheckLabel::OnCheckChanged(WidgetEvent*)
{
    if (IsEnabled()) {
        ChangeEvent e(this);
        checkChanged.Fire(&e);
    }
}

int32_t CheckLabel::OnBoxChanged(WidgetEvent*)
{
    ChangeEvent e(this);
    checkChanged.Fire(&e);
    return 1;
}

int32_t CheckLabel::OnCaptionPressed(WidgetEvent*)
{
    // CheckBox::OnStylusDown does not read its event, so null is accepted, and the box's own
    // enabled check still applies.
    box->OnStylusDown(nullptr);
    return 1;
}
