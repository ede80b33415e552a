/*
 * The bar builds its thumb and both arrow buttons as children, binds their events to its own
 * handlers, and converts between the thumb's place and a value in [0, 1]. A thumb move reaches
 * OnThumbMoved through the thumb's change event and sets the value from the offset. SetValue and
 * SetHeight place the thumb with followThumb cleared, so that handler ignores their moves and
 * valueChanged fires once. A held arrow keeps stepping on each update until a release or leave
 * event clears heldArrow. The renderers draw the track, groove and thumb from image pieces.
 */
#include "gui/ScrollBar.h"

#include "foundation/Saturate.h"
#include "gui/Coordinates.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/UnitRange.h"

namespace {

// The thumb's top edge keeps 15 pixels below the bar's top and 31 above its bottom; the lower
// arrow sits 12 above the bottom.
constexpr int32_t THUMB_TOP_OFFSET = 15;
constexpr int32_t THUMB_BOTTOM_OFFSET = 31;
constexpr int32_t ARROW_BOTTOM_OFFSET = 12;

} // namespace

ScrollBar::ScrollBar(Widget* parent)
    : Widget(parent)
{
    width = SCROLL_BAR_WIDTH;
    height = 100;
    renderer = new ScrollBarRenderer;

    thumb = new ScrollThumb(this);
    thumb->SetY(WrapAdd(y, THUMB_TOP_OFFSET));
    thumb->SetX(WrapAdd(x, 3));
    // These are bounds for the thumb's top edge: with the bar at y 0 and height 100 they are 15
    // and 69, a travel of 54 pixels.
    thumb->SetMinY(WrapAdd(y, THUMB_TOP_OFFSET));
    thumb->SetMaxY(WrapSub(WrapAdd(y, height), THUMB_BOTTOM_OFFSET));
    thumb->events[WIDGET_EVENT_CHANGED].Bind(&ScrollBar::OnThumbMoved, this);
    Forward(thumb);

    upArrow = MakeArrowButton(this, ARROW_UP_PRESSED, ARROW_UP_NORMAL, WrapAdd(x, 3), WrapAdd(y, 2));
    upArrow->events[WIDGET_EVENT_STYLUS_DOWN].Bind(&ScrollBar::OnUpPressed, this);
    downArrow = MakeArrowButton(this, ARROW_DOWN_PRESSED, ARROW_DOWN_NORMAL, WrapAdd(x, 3),
                                WrapSub(WrapAdd(y, height), ARROW_BOTTOM_OFFSET));
    downArrow->events[WIDGET_EVENT_STYLUS_DOWN].Bind(&ScrollBar::OnDownPressed, this);

    // Both arrows stop repeating on release and also when the stylus leaves them, so a press
    // dragged off an arrow does not keep stepping.
    for (ImageButton* arrow : {upArrow, downArrow}) {
        arrow->events[WIDGET_EVENT_STYLUS_UP].Bind(&ScrollBar::OnArrowReleased, this);
        arrow->events[WIDGET_EVENT_LEAVE].Bind(&ScrollBar::OnArrowReleased, this);
        Forward(arrow);
    }
}

ScrollBar::~ScrollBar() = default;

void ScrollBar::Forward(Widget* child)
{
    // Key and notify events of the children are handled as if they had reached the bar itself.
    child->events[WIDGET_EVENT_KEY].Bind(&ScrollBar::ForwardKey, this);
    child->events[WIDGET_EVENT_NOTIFY].Bind(&ScrollBar::ForwardNotify, this);
}

void ScrollBar::Draw()
{
    DrawRendererFirst();
}

void ScrollBar::SetHeight(int32_t h)
{
    // Heights below 30 change nothing; up to 46 the bounds y + 15 and y + h - 31 leave no travel,
    // so PlaceThumb keeps the thumb at its top bound.
    if (h < 30)
        return;
    // The value stays: the thumb is placed for it within the new range.
    followThumb = 0;
    Widget::SetHeight(h);
    thumb->SetMaxY(WrapSub(WrapAdd(y, h), THUMB_BOTTOM_OFFSET));
    downArrow->SetY(WrapSub(WrapAdd(y, h), ARROW_BOTTOM_OFFSET));
    // Runs with followThumb cleared, so the thumb's change handling does not overwrite the value
    // with one rounded from pixels.
    PlaceThumb();
    followThumb = 1;
}

void ScrollBar::OnUpdate(WidgetEvent* e)
{
    Widget::OnUpdate(e);
    // Stepping stops once the bar is doomed or disabled; the children's updates may have changed
    // either.
    if (IsDoomed() || !IsEnabled())
        return;
    // Each update steps one pixel in the held arrow's direction, after the two-pixel step of the
    // press.
    if (heldArrow == HELD_UP)
        Step(-1);
    else if (heldArrow == HELD_DOWN)
        Step(1);
}

void ScrollBar::OnChanged(WidgetEvent* e)
{
    valueChanged.Fire(e);
}

void ScrollBar::OnScrollUp(WidgetEvent* e)
{
    scrolledUp.Fire(e);
}

void ScrollBar::OnScrollDown(WidgetEvent* e)
{
    scrolledDown.Fire(e);
}

int32_t ScrollBar::ThumbTop() const
{
    return thumb->minY;
}

int32_t ScrollBar::ThumbBottom() const
{
    return thumb->maxY;
}

void ScrollBar::SetValue(double v)
{
    followThumb = 0;
    // The clamp keeps the value in [0, 1]; for example 1.7 becomes 1 and puts the thumb at its
    // lower bound.
    value = ClampToUnit(v);
    PlaceThumb();
    // valueChanged fires here once; the cleared followThumb keeps the placement's own change from
    // firing a second one.
    ChangeEvent e(this);
    OnChanged(&e);
    followThumb = 1;
}

void ScrollBar::PlaceThumb()
{
    // The span is taken in 64 bits; with bounds 15 and 69 and value 0.5 the thumb goes to 15 + 27
    // = 42.
    int64_t travel = int64_t(ThumbBottom()) - ThumbTop();
    double place = ThumbTop();
    if (travel > 0)
        place += double(travel) * value;
    thumb->SetY(SaturateToInt32(place));
    // Recording the offset lets OnThumbMoved tell a later real move from this placement.
    lastThumbOffset = WrapSub(thumb->y, ThumbTop());
}

void ScrollBar::SetPosition(uint32_t n, int32_t i)
{
    value = 0;
    double v = 0;
    // n below 2 or i of 0 gives value 0, and a negative i ends at 0 through the clamp; for n 11
    // and i 3 the value is 3.5 / 10 = 0.35, and ValueToIndex(10) gives 3.
    if (n > 1 && i != 0) {
        // The half step makes ValueToIndex(n - 1) give i back despite rounding.
        v = (double(i) + 0.5) / double(n - 1);
        if (v > 1)
            v = 1;
    }
    SetValue(v);
}

uint32_t ScrollBar::ValueToIndex(uint32_t n) const
{
    // Truncation toward zero: value 0.35 with n 10 gives 3, while value 1 gives n itself.
    uint32_t index = SaturateToUint32(ClampToUnit(value) * double(n));
    return index > n ? n : index;
}

int32_t ScrollBar::OnThumbMoved(WidgetEvent*)
{
    int32_t offset = WrapSub(thumb->y, ThumbTop());
    // An unchanged offset, or a move made while followThumb is 0, leaves the value alone.
    if (offset == lastThumbOffset || !followThumb)
        return 1;
    lastThumbOffset = offset;
    int64_t travel = int64_t(ThumbBottom()) - ThumbTop();
    // With bounds 15 and 69, a thumb at 42 gives 27 / 54 = 0.5; a bar with no travel gives 0.
    value = travel > 0 ? ClampToUnit(double(offset) / double(travel)) : 0.0;
    ChangeEvent e(this);
    OnChanged(&e);
    return 1;
}

void ScrollBar::Step(int32_t dy)
{
    // The scroll and change events below fire whether or not the thumb could move.
    thumb->MoveBy(0, dy);
    // Any handler can doom the bar, so the check follows the move and each report.
    if (IsDoomed())
        return;
    ChangeEvent scrolled(this);
    if (dy < 0)
        OnScrollUp(&scrolled);
    else
        OnScrollDown(&scrolled);
    if (IsDoomed())
        return;
    ChangeEvent changed(this);
    OnChanged(&changed);
}

int32_t ScrollBar::OnUpPressed(WidgetEvent*)
{
    // The held state is set after the step, so OnUpdate continues one pixel at a time only while
    // the bar lives.
    Step(-2);
    if (!IsDoomed())
        heldArrow = HELD_UP;
    return 1;
}

int32_t ScrollBar::OnDownPressed(WidgetEvent*)
{
    Step(2);
    if (!IsDoomed())
        heldArrow = HELD_DOWN;
    return 1;
}

int32_t ScrollBar::OnArrowReleased(WidgetEvent*)
{
    heldArrow = HELD_NONE;
    return 1;
}

int32_t ScrollBar::ForwardKey(WidgetEvent* e)
{
    // The qualified call runs Widget's key handling directly, not any override of OnKey.
    Widget::OnKey(static_cast<KeyEvent*>(e));
    return 1;
}

int32_t ScrollBar::ForwardNotify(WidgetEvent* e)
{
    Widget::OnNotify(e);
    return 1;
}

ScrollThumb::ScrollThumb(Widget* parent)
    : Widget(parent)
{
    width = 15;
    height = 16;
    renderer = new ScrollThumbRenderer;
}

ScrollThumb::~ScrollThumb() = default;

void ScrollThumb::Draw()
{
    DrawRendererFirst();
}

void ScrollThumb::OnStylusDown(StylusEvent* e)
{
    Widget::OnStylusDown(e);
    if (IsDoomed() || !IsEnabled() || !e)
        return;
    // Dragging starts only for a live, enabled thumb given an event; the capture is asked of the
    // manager so that later moves come to the thumb.
    dragging = 1;
    dragY = e->y;
    if (GuiManager* manager = GuiManager::GetInstance())
        manager->SetCapture(this);
}

void ScrollThumb::OnStylusMove(StylusEvent* e)
{
    Widget::OnStylusMove(e);
    if (IsDoomed() || !IsEnabled() || !dragging || !e)
        return;
    // dragY follows the stylus, not the thumb, so moving back past a bound moves the thumb at once.
    int32_t dy = WrapSub(e->y, dragY);
    dragY = e->y;
    MoveBy(0, dy);
}

void ScrollThumb::OnStylusUp(StylusEvent* e)
{
    Widget::OnStylusUp(e);
    // The release always ends the drag, so a thumb disabled while held does not keep the stylus.
    dragging = 0;
    if (GuiManager* manager = GuiManager::GetInstance())
        manager->ReleaseCapture(this);
}

ImageButton* MakeArrowButton(Widget* parent, const Rect& pressed, const Rect& released, int32_t x, int32_t y)
{
    auto* arrow = new ImageButton(parent);
    arrow->SetPressedImage(SCROLL_ARROWS_IMAGE, &pressed);
    arrow->SetReleasedImage(SCROLL_ARROWS_IMAGE, &released);
    arrow->SetX(x);
    arrow->SetY(y);
    return arrow;
}

void DrawScrollTrack(Painter& painter, ImageRef& track, int32_t x, int32_t y, int32_t h)
{
    // The track pieces are a 5-row top cap at rows 0-4, one middle row at 6 and a 5-row bottom cap
    // at rows 8-12; the middle tiles over h - 10 rows from y + 5, so for h 100 it fills rows 5 to
    // 94.
    const Rect top(0, 0, SCROLL_BAR_WIDTH, 5);
    const Rect middle(0, 6, SCROLL_BAR_WIDTH, 1);
    const Rect bottom(0, 8, SCROLL_BAR_WIDTH, 5);
    const Rect middleSize(0, 0, SCROLL_BAR_WIDTH, WrapSub(h, 10));
    track.Draw(painter, x, y, IMAGE_PLAIN, &top);
    track.Draw(painter, x, WrapSub(WrapAdd(y, h), 5), IMAGE_PLAIN, &bottom);
    track.Draw(painter, x, WrapAdd(y, 5), IMAGE_TILE_VERTICAL, &middle, &middleSize);
}

void ScrollBarRenderer::Draw(Widget* widget)
{
    Painter* painter = CurrentPainter();
    if (!painter)
        return;
    const int32_t x = widget->x, y = widget->y, h = widget->height;
    DrawScrollTrack(*painter, track, x, y, h);
    // The groove's caps sit at y + 13 and y + h - 14, with its middle row tiled over h - 28 rows
    // from y + 14; for h 100 that is rows 14 to 85.
    const Rect end(0, 0, 15, 1);
    const Rect middle(0, 2, 15, 1);
    const Rect middleSize(0, 0, 15, WrapSub(h, 28));
    const int32_t gx = WrapAdd(x, 3);
    groove.Draw(*painter, gx, WrapAdd(y, 13), IMAGE_PLAIN, &end);
    groove.Draw(*painter, gx, WrapSub(WrapAdd(y, h), 14), IMAGE_PLAIN, &end);
    groove.Draw(*painter, gx, WrapAdd(y, 14), IMAGE_TILE_VERTICAL, &middle, &middleSize);
}

void ScrollThumbRenderer::Draw(Widget* widget)
{
    // The thumb uses rows 4 to 19 of the same scroller image whose rows 0 and 2 form the groove.
    const Rect piece(0, 4, 15, 16);
    if (Painter* painter = CurrentPainter())
        image.Draw(*painter, widget->x, widget->y, IMAGE_PLAIN, &piece);
}
