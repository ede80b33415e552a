#pragma once
// ScrollBar: the vertical scroll bar of lists, tables and text views. A draggable ScrollThumb
// runs between two arrow buttons; its place is published as a value from 0 (top) to 1 (bottom)
// through valueChanged, and the owner turns the value into a pixel offset. Owners place a bar
// with MoveTo (which carries the thumb's bounds along) and size it with SetHeight.
//
// An arrow acts on the press: the thumb moves 2 pixels, then 1 pixel per update while the arrow
// is held. Values are kept within [0, 1] (NaN counts as 0); a bar too short for the thumb to
// travel gives the value 0 from its thumb.
#include "gui/ImageButton.h"
#include "gui/ImageRef.h"
#include "gui/Widget.h"

#include <cstdint>

constexpr int32_t SCROLL_BAR_WIDTH = 21;

class ScrollThumb;

class ScrollBar : public Widget {
public:
    enum : int32_t { HELD_UP = 0, HELD_DOWN = 1, HELD_NONE = 2 };

    // 21 x 100 at (0, 0) with its thumb and both arrows.
    explicit ScrollBar(Widget* parent);
    ~ScrollBar() override;

    // The track, then the thumb and arrows.
    void Draw() override;
    // Ignored below 30; otherwise moves the thumb's lower bound and the lower arrow, and places
    // the thumb for the value, which stays.
    void SetHeight(int32_t h) override;
    // The children's updates, then one pixel of thumb movement while an arrow is held.
    void OnUpdate(WidgetEvent* e) override;
    // Fires valueChanged (no enabled test); the position setters call it too.
    void OnChanged(WidgetEvent* e) override;
    // Fire scrolledUp and scrolledDown.
    virtual void OnScrollUp(WidgetEvent* e);
    virtual void OnScrollDown(WidgetEvent* e);

    double GetValue() const { return value; }
    // Sets the value (clamped into [0, 1]) and places the thumb; valueChanged fires once.
    void SetValue(double v);
    // Sets the value that stands for position i of n, so that ValueToIndex(n - 1) gives i back.
    // Not Widget::SetPosition, which moves the bar.
    void SetPosition(uint32_t n, int32_t i);
    // value x n truncated, within 0..n.
    uint32_t ValueToIndex(uint32_t n) const;
    // Target of the thumb's change event: takes the value from the thumb's place.
    int32_t OnThumbMoved(WidgetEvent* e);

    // The thumb's bounds for its top edge.
    int32_t ThumbTop() const;
    int32_t ThumbBottom() const;

    EventSlot scrolledUp;
    EventSlot scrolledDown;
    EventSlot valueChanged;
    ScrollThumb* thumb = nullptr;
    ImageButton* upArrow = nullptr;
    ImageButton* downArrow = nullptr;
    int32_t heldArrow = HELD_NONE;
    double value = 0;
    int32_t lastThumbOffset = 0;
    uint8_t followThumb = 1;

private:
    // Moving the bar alone is Widget::SetPosition; kept out of reach here so that a call with
    // two ints cannot mean either one by accident.
    using Widget::SetPosition;
    // Puts the thumb at the place of the value (the top when it cannot travel), not reporting
    // the move.
    void PlaceThumb();
    // Moves the thumb by dy, then reports the scroll in that direction and the change.
    void Step(int32_t dy);
    int32_t OnUpPressed(WidgetEvent* e);
    int32_t OnDownPressed(WidgetEvent* e);
    int32_t OnArrowReleased(WidgetEvent* e);
    int32_t ForwardKey(WidgetEvent* e);
    int32_t ForwardNotify(WidgetEvent* e);
    // Binds the key and notify events of a child to the bar's own.
    void Forward(Widget* child);
};

// The bar's draggable thumb: a press captures the stylus, moves drag it by the stylus's
// movement (within its bounds), the release ends the capture.
class ScrollThumb : public Widget {
public:
    // 15 x 16 at (0, 0), not dragging.
    explicit ScrollThumb(Widget* parent);
    ~ScrollThumb() override;

    void Draw() override;
    void OnStylusDown(StylusEvent* e) override;
    void OnStylusUp(StylusEvent* e) override;
    void OnStylusMove(StylusEvent* e) override;

    int32_t dragY = 0;
    uint8_t dragging = 0;
};

// The frames of the arrow buttons in "_menu\ScrollArrows.pzi", 15 x 10 each.
constexpr const char16_t* SCROLL_ARROWS_IMAGE = u"_menu\\ScrollArrows.pzi";
constexpr Rect ARROW_UP_DISABLED(0, 0, 15, 10);
constexpr Rect ARROW_UP_NORMAL(0, 10, 15, 10);
constexpr Rect ARROW_UP_PRESSED(0, 20, 15, 10);
constexpr Rect ARROW_DOWN_DISABLED(0, 30, 15, 10);
constexpr Rect ARROW_DOWN_NORMAL(0, 40, 15, 10);
constexpr Rect ARROW_DOWN_PRESSED(0, 50, 15, 10);
// An arrow button child of parent at (x, y) with its pressed and released frames.
ImageButton* MakeArrowButton(Widget* parent, const Rect& pressed, const Rect& released, int32_t x, int32_t y);

// Draws the three pieces of the 21-pixel track image: top cap, repeated middle row, bottom cap.
void DrawScrollTrack(Painter& painter, ImageRef& track, int32_t x, int32_t y, int32_t h);

class ScrollBarRenderer : public WidgetRenderer {
public:
    // The track, then the groove between the arrows.
    void Draw(Widget* widget) override;

    ImageRef groove{u"_menu\\Scroller.pzi"};
    ImageRef track{u"_menu\\ScrollBar.pzi"};
};

class ScrollThumbRenderer : public WidgetRenderer {
public:
    void Draw(Widget* widget) override;

    ImageRef image{u"_menu\\Scroller.pzi"};
};
