/*
 * Builds the two arrow buttons of a spin box and turns their stylus-up events into the public up
 * and down slots. The constructor places the upper arrow near the top and the lower arrow near the
 * bottom. It binds each arrow's release to a private click handler, which wraps the sender in a
 * ChangeEvent before OnUp or OnDown fires the slot. SetHeight keeps the lower arrow at the new
 * bottom, and the renderer draws the scroll track behind both arrows.
 */
#include "gui/SpinButtons.h"

#include "gui/Coordinates.h"
#include "gui/Painter.h"
#include "gui/ScrollBar.h"

namespace {

void SetArrowDisabled(ImageButton* arrow, bool flag, const Rect& disabled, const Rect& normal)
{
    // With enabled cleared, the arrow's OnStylusUp skips its event, so its click handler here
    // stops running.
    arrow->enabled = !flag;
    arrow->SetReleasedImage(SCROLL_ARROWS_IMAGE, flag ? &disabled : &normal);
}

} // namespace

SpinButtons::SpinButtons(Widget* parent)
    : Widget(parent)
{
    width = SCROLL_BAR_WIDTH;
    height = 24;
    renderer = new SpinButtonsRenderer;

    upArrow = MakeArrowButton(this, ARROW_UP_PRESSED, ARROW_UP_DISABLED, WrapAdd(x, 3), WrapAdd(y, 2));
    upArrow->events[WIDGET_EVENT_STYLUS_UP].Bind(&SpinButtons::OnUpClicked, this);
    // With the default height 24 at y 0, the lower arrow starts at 24 - 12 = 12. SetHeight later
    // recomputes this from the arrow's own height and the same 2-pixel margin.
    downArrow = MakeArrowButton(this, ARROW_DOWN_PRESSED, ARROW_DOWN_DISABLED, WrapAdd(x, 3), WrapSub(WrapAdd(y, height), 10 + 2));
    downArrow->events[WIDGET_EVENT_STYLUS_UP].Bind(&SpinButtons::OnDownClicked, this);
}

SpinButtons::~SpinButtons() = default;

void SpinButtons::Draw()
{
    // The renderer runs first so the track lies under the arrows that Widget::Draw paints
    // afterwards.
    DrawRendererFirst();
}

void SpinButtons::SetHeight(int32_t h)
{
    Widget::SetHeight(h);
    // For y 0, h 40 and an arrow 10 high, the arrow lands at 40 - 10 - 2 = 28.
    downArrow->SetPosition(WrapAdd(x, 3), WrapSub(WrapSub(WrapAdd(y, h), downArrow->height), 2));
}

void SpinButtons::OnUp(WidgetEvent* e)
{
    up.Fire(e);
}

void SpinButtons::OnDown(WidgetEvent* e)
{
    down.Fire(e);
}

void SpinButtons::SetTopDisabled(bool flag)
{
    SetArrowDisabled(upArrow, flag, ARROW_UP_DISABLED, ARROW_UP_NORMAL);
}

void SpinButtons::SetBottomDisabled(bool flag)
{
    SetArrowDisabled(downArrow, flag, ARROW_DOWN_DISABLED, ARROW_DOWN_NORMAL);
}

int32_t SpinButtons::OnUpClicked(WidgetEvent*)
{
    // The incoming event is dropped, so listeners of up and down receive the SpinButtons as sender
    // rather than the arrow.
    ChangeEvent e(this);
    OnUp(&e);
    return 1;
}

int32_t SpinButtons::OnDownClicked(WidgetEvent*)
{
    ChangeEvent e(this);
    OnDown(&e);
    return 1;
}

void SpinButtonsRenderer::Draw(Widget* widget)
{
    if (Painter* painter = CurrentPainter())
        DrawScrollTrack(*painter, track, widget->x, widget->y, widget->height);
}
