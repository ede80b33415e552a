#pragma once
// Widget: a rectangle in absolute screen pixels that owns its children, an optional renderer and
// eleven bindable events. A child's rectangle is not relative to its parent. MoveBy and MoveTo
// move a widget with its subtree; the position setters move it alone. A widget fires events only
// while it and every ancestor are enabled.
//
// Handlers may destroy widgets, their own sender included: RemoveChild and DeleteChildren hand
// the widgets to the GuiManager, which forgets them at once and frees them when its outermost
// call returns. Delete a widget directly only when no parent lists it and no handler runs.
#include "gui/Callback.h"
#include "gui/WidgetEvent.h"
#include "graphics/Rect.h"

#include <cstdint>

enum : int32_t {
    WIDGET_EVENT_STYLUS_DOWN = 0,
    WIDGET_EVENT_STYLUS_UP = 1, // the click of a button
    WIDGET_EVENT_STYLUS_MOVE = 2,
    WIDGET_EVENT_FOCUS = 3,
    WIDGET_EVENT_BLUR = 4,
    WIDGET_EVENT_ENTER = 5,
    WIDGET_EVENT_LEAVE = 6,
    WIDGET_EVENT_RESERVED = 7, // never fired
    WIDGET_EVENT_CHANGED = 8,
    WIDGET_EVENT_KEY = 9,
    WIDGET_EVENT_NOTIFY = 10,
    WIDGET_EVENT_COUNT = 11,
};

constexpr int32_t WIDGET_BOUND_MAX = 0xFFFF;
constexpr int32_t WIDGET_BOUND_MIN = -0xFFFF;

class Painter;
class Widget;

// The look of one widget, owned by it; draws through the manager's painter.
class WidgetRenderer {
public:
    virtual ~WidgetRenderer() = default;
    virtual void Draw(Widget* widget) = 0;
};

class Widget {
public:
    // Joins the parent's children when the parent is not null.
    explicit Widget(Widget* parent);
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;
    virtual ~Widget();

    // Draws the visible children, first to last. Draws that fall wholly under the opaque area
    // of a later child are left out, as that child paints over them anyway.
    virtual void Draw();
    // The area of the painter's target that Draw paints first and opaquely, whatever was there;
    // empty when the widget cannot tell.
    virtual Rect OpaqueArea(Painter&) { return Rect(); }
    // SetPosition, SetSize, then a redraw request.
    virtual void SetRect(int32_t x, int32_t y, int32_t w, int32_t h);
    // Moves the widget alone (not its children); fires the change event.
    virtual void SetPosition(int32_t x, int32_t y);
    // SetWidth then SetHeight.
    virtual void SetSize(int32_t w, int32_t h);
    // Sets one coordinate alone; fires the change event.
    virtual void SetX(int32_t x);
    virtual void SetY(int32_t y);
    // Sets one side; no change event.
    virtual void SetWidth(int32_t w);
    virtual void SetHeight(int32_t h);
    // Moves the widget and its subtree, clamped into the move bounds while bounded.
    virtual void MoveBy(int32_t dx, int32_t dy);
    // MoveBy to the given top-left corner.
    virtual void MoveTo(int32_t x, int32_t y);
    // Sets a move bound (and bounded), first pulling the widget inside it.
    virtual void SetMaxX(int32_t v);
    virtual void SetMinX(int32_t v);
    virtual void SetMaxY(int32_t v);
    virtual void SetMinY(int32_t v);

    // Event operations: each fires its slot while the widget is enabled.
    // A press also brings the widget to the front first (even when disabled).
    virtual void OnStylusDown(StylusEvent* e);
    virtual void OnStylusUp(StylusEvent* e);
    virtual void OnStylusMove(StylusEvent* e);
    virtual void OnFocus(FocusEvent* e);
    virtual void OnBlur(FocusEvent* e);
    virtual void OnStylusEnter(StylusEvent* e);
    virtual void OnStylusLeave(StylusEvent* e);
    // Once per frame: passes the update to the children while enabled.
    virtual void OnUpdate(WidgetEvent* e);
    virtual void OnChanged(WidgetEvent* e);
    virtual void OnKey(KeyEvent* e);
    virtual void OnNotify(WidgetEvent* e);
    // The mouse wheel over the widget turned by notches (positive away from the user): true when
    // the widget scrolled by it (or could have), false to pass it on to the parent. None here.
    virtual bool OnWheel(int32_t notches);

    // Adds a child: an onTop child goes last, any other before the first onTop child.
    // Returns the new child count; a widget already listed is not added twice.
    uint32_t AddChild(Widget* child);
    // The child at a 1-based index; null for 0 or past the count.
    Widget* ChildAt(uint32_t i) const;
    // Removes a child, destroying it when destroy is set; nothing when it is not a child.
    void RemoveChild(Widget* child, bool destroy);
    // Removes the child at a 1-based index (nothing when out of range); later ones move down.
    void RemoveChildAt(uint32_t i, bool destroy);
    // Destroys every child and empties the array.
    void DeleteChildren();
    // Leaves the current parent's children and joins the new parent's (null: none).
    void SetParent(Widget* newParent);
    // The topmost visible widget of the subtree under the point, or null. Edges count as inside;
    // a widget of width or height 0 does not clip the test and is never the one found.
    Widget* HitTest(int32_t px, int32_t py);
    // Makes the widget and each ancestor the last of its kind (ordinary or onTop) among its
    // siblings.
    void BringToFront();
    // True when the widget and every ancestor are enabled.
    bool IsEnabled() const;
    // True when the widget is the manager's focused widget.
    bool HasFocus() const;
    // True when other is this widget or one of its ancestors; false for null.
    bool IsDescendantOf(const Widget* other) const;

    void SetVisible(bool flag) { visible = flag; }
    // Sets onTop and takes the matching place among the siblings.
    void SetOnTop(bool flag);
    void SetEnabled(bool flag) { enabled = flag; }
    int32_t GetX() const { return x; }
    int32_t GetY() const { return y; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    uint32_t ChildCount() const { return childCount; }
    Widget* Parent() const { return parent; }
    // True once the widget was handed over for destruction (it is no longer in any tree).
    bool IsDoomed() const { return doomed; }

    EventSlot events[WIDGET_EVENT_COUNT];
    uint8_t visible = 1;
    uint8_t enabled = 1;
    uint8_t onTop = 0;
    uint8_t noFocus = 0;
    uint8_t bounded = 0;
    uint8_t oncePerDoubleClick = 0; // the second press of a double click does not reach it
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t maxX = WIDGET_BOUND_MAX;
    int32_t maxY = WIDGET_BOUND_MAX;
    int32_t minX = WIDGET_BOUND_MIN;
    int32_t minY = WIDGET_BOUND_MIN;
    WidgetRenderer* renderer = nullptr; // owned

protected:
    // Stores the parent, joining its children only when join is set.
    Widget(Widget* parent, bool join);
    // The renderer's Draw with this widget (when there is one), then the visible children.
    void DrawRendererFirst();

private:
    friend class GuiManager;
    // Index of child in the array, or -1.
    int64_t IndexOf(const Widget* child) const;
    // Takes the child at a 0-based index out of the array.
    void Detach(uint32_t index);

    Widget* parent = nullptr; // not owned
    Widget** children = nullptr;
    uint32_t childCount = 0;
    uint8_t doomed = 0;   // forgotten and on its way out
    uint8_t disposed = 0; // handed over for destruction (once)
};

// Sets the manager's redraw flag (nothing without a manager).
void RequestRedraw();
