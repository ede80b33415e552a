/*
 * Keeps the widget tree, in which each widget holds an ordered child array: later children lie in
 * front, and onTop children stay after the rest. Drawing walks the children from first to last,
 * and hit testing walks from last to first so the frontmost widget wins. SetPosition stores a
 * position and fires the changed event; MoveBy also moves every child by the same clamped amount
 * and shifts the child's bounds with it. The event handlers fire their slot only when the widget
 * and all its ancestors are enabled, and removal and destruction go through GuiManager::Dispose
 * and Doom.
 */
#include "gui/Widget.h"

#include "gui/Coordinates.h"
#include "gui/GuiManager.h"
#include "gui/OrderedArray.h"
#include "gui/Painter.h"

namespace {

// The move along one axis, clamped so that the coordinate stays within [lo, hi].
int64_t ClampMove(int32_t c, int32_t d, int32_t lo, int32_t hi)
{
    // Sums are done in 64 bits so that c + d cannot overflow. Example: c 90, d 20 and hi 100 give
    // a move of 10.
    int64_t moved = d;
    if (int64_t(c) + d < lo)
        moved = int64_t(lo) - c;
    if (int64_t(c) + d > hi)
        moved = int64_t(hi) - c;
    return moved;
}

} // namespace

void RequestRedraw()
{
    if (GuiManager* manager = GuiManager::GetInstance())
        manager->RequestRedraw();
}

Widget::Widget(Widget* parent_)
    : Widget(parent_, true)
{
}

Widget::Widget(Widget* parent_, bool join)
    : parent(parent_)
{
    // With join false, the parent is recorded but the widget is not listed among its children.
    if (parent && join)
        parent->AddChild(this);
}

Widget::~Widget()
{
    GuiManager* manager = GuiManager::GetInstance();
    // The manager stops treating a destroyed widget as modal.
    if (manager && manager->Modal() == this)
        manager->SetModal(nullptr);
    DeleteChildren();
    delete renderer;
    renderer = nullptr;
    if (manager)
        manager->ForgetWidget(this);
    // The event slots go last, from the highest index down.
}

void Widget::Draw()
{
    // The last child that paints an opaque area covers what the children before it draw there.
    Painter* painter = CurrentPainter();
    // Coverer equal to childCount means no cover was found.
    uint32_t coverer = childCount;
    Rect cover;
    // A cover is sought only when none is active, so a nested Draw never replaces the cover an
    // ancestor set.
    if (painter && painter->covered.width <= 0) {
        // The scan runs from the last child down to index 1, since child 0 has nothing before it
        // to cover, and stops at the first visible child with a non-empty opaque area. Example:
        // with four children and child 2 opaque, children 0 and 1 draw with the cover set, and
        // children 2 and 3 draw with it empty.
        for (uint32_t j = childCount; j-- > 1 && coverer == childCount;) {
            if (!children[j]->visible)
                continue;
            cover = children[j]->OpaqueArea(*painter);
            if (cover.width > 0 && cover.height > 0)
                coverer = j;
        }
    }
    for (uint32_t i = 0; i < childCount; i++) {
        if (coverer < childCount)
            painter->covered = i < coverer ? cover : Rect();
        if (children[i]->visible)
            children[i]->Draw();
    }
    // Cleared afterwards, so the cover does not reach later draws.
    if (coverer < childCount)
        painter->covered = Rect();
}

void Widget::DrawRendererFirst()
{
    if (renderer)
        renderer->Draw(this);
    // Qualified with Widget:: so that a subclass's Draw override is not called again.
    Widget::Draw();
}

void Widget::SetRect(int32_t x_, int32_t y_, int32_t w, int32_t h)
{
    SetPosition(x_, y_);
    SetSize(w, h);
    RequestRedraw();
}

void Widget::SetPosition(int32_t x_, int32_t y_)
{
    y = y_;
    x = x_;
    ChangeEvent e(this);
    OnChanged(&e);
    RequestRedraw();
}

void Widget::SetSize(int32_t w, int32_t h)
{
    SetWidth(w);
    SetHeight(h);
}

void Widget::SetX(int32_t x_)
{
    x = x_;
    RequestRedraw();
    ChangeEvent e(this);
    OnChanged(&e);
}

void Widget::SetY(int32_t y_)
{
    y = y_;
    RequestRedraw();
    ChangeEvent e(this);
    OnChanged(&e);
}

void Widget::SetWidth(int32_t w)
{
    width = w;
    RequestRedraw();
}

void Widget::SetHeight(int32_t h)
{
    height = h;
    RequestRedraw();
}

void Widget::MoveBy(int32_t dx, int32_t dy)
{
    int64_t mx = dx;
    int64_t my = dy;
    // Only this widget's own move is clamped; its children then get the clamped amount.
    if (bounded) {
        mx = ClampMove(x, dx, minX, maxX);
        my = ClampMove(y, dy, minY, maxY);
    }
    SetPosition(WrapAdd(x, mx), WrapAdd(y, my));
    int32_t cx = WrapAdd(0, mx);
    int32_t cy = WrapAdd(0, my);
    // A change handler may add, remove or reorder children: the scan goes on after the child
    // just moved, wherever it now is (at the same index when it left), so it comes to an end.
    for (uint32_t i = 0; i < childCount;) {
        Widget* child = children[i];
        if (child->bounded) {
            // Child bounds shift with the parent, so they stay where they were relative to it.
            child->maxX = WrapAdd(child->maxX, cx);
            child->minX = WrapAdd(child->minX, cx);
            child->maxY = WrapAdd(child->maxY, cy);
            child->minY = WrapAdd(child->minY, cy);
        }
        child->MoveBy(cx, cy);
        if (i < childCount && children[i] == child)
            i++;
        else if (int64_t at = IndexOf(child); at >= 0)
            i = uint32_t(at) + 1;
    }
}

void Widget::MoveTo(int32_t x_, int32_t y_)
{
    MoveBy(WrapSub(x_, x), WrapSub(y_, y));
}

void Widget::SetMaxX(int32_t v)
{
    // The move happens under any earlier limits, which MoveBy still applies when bounded was
    // already set.
    if (x > v)
        MoveBy(WrapSub(v, x), 0);
    maxX = v;
    bounded = 1;
}

void Widget::SetMinX(int32_t v)
{
    if (x < v)
        MoveBy(WrapSub(v, x), 0);
    minX = v;
    bounded = 1;
}

void Widget::SetMaxY(int32_t v)
{
    if (y > v)
        MoveBy(0, WrapSub(v, y));
    maxY = v;
    bounded = 1;
}

void Widget::SetMinY(int32_t v)
{
    if (y < v)
        MoveBy(0, WrapSub(v, y));
    minY = v;
    bounded = 1;
}

void Widget::OnStylusDown(StylusEvent* e)
{
    // The widget comes to the front even when disabled; only the event and the redraw depend on
    // being enabled.
    BringToFront();
    if (IsEnabled()) {
        events[WIDGET_EVENT_STYLUS_DOWN].Fire(e);
        RequestRedraw();
    }
}

void Widget::OnStylusUp(StylusEvent* e)
{
    if (IsEnabled())
        events[WIDGET_EVENT_STYLUS_UP].Fire(e);
}

void Widget::OnStylusMove(StylusEvent* e)
{
    if (IsEnabled())
        events[WIDGET_EVENT_STYLUS_MOVE].Fire(e);
}

void Widget::OnFocus(FocusEvent* e)
{
    if (IsEnabled())
        events[WIDGET_EVENT_FOCUS].Fire(e);
}

void Widget::OnBlur(FocusEvent* e)
{
    if (IsEnabled())
        events[WIDGET_EVENT_BLUR].Fire(e);
}

void Widget::OnStylusEnter(StylusEvent* e)
{
    if (IsEnabled())
        events[WIDGET_EVENT_ENTER].Fire(e);
}

void Widget::OnStylusLeave(StylusEvent* e)
{
    if (IsEnabled())
        events[WIDGET_EVENT_LEAVE].Fire(e);
}

void Widget::OnUpdate(WidgetEvent* e)
{
    if (!IsEnabled())
        return;
    // The count is taken first, so children added during the update are not visited, and the
    // second test stops the loop if children are removed.
    uint32_t n = childCount;
    for (uint32_t i = 0; i < n && i < childCount; i++)
        children[i]->OnUpdate(e);
}

void Widget::OnChanged(WidgetEvent* e)
{
    if (IsEnabled())
        events[WIDGET_EVENT_CHANGED].Fire(e);
}

void Widget::OnKey(KeyEvent* e)
{
    if (IsEnabled())
        events[WIDGET_EVENT_KEY].Fire(e);
}

void Widget::OnNotify(WidgetEvent* e)
{
    if (IsEnabled())
        events[WIDGET_EVENT_NOTIFY].Fire(e);
}

uint32_t Widget::AddChild(Widget* child)
{
    // A null, self, doomed or already listed child is ignored, and the count is returned
    // unchanged.
    if (!child || child == this || child->doomed || IndexOf(child) >= 0)
        return childCount;
    uint32_t position = childCount;
    // A child without onTop goes before the first onTop child: adding c to [a, b, T] gives [a, b,
    // c, T].
    if (!child->onTop) {
        for (uint32_t i = 0; i < childCount; i++) {
            if (children[i]->onTop) {
                position = i;
                break;
            }
        }
    }
    OrderedInsert(children, childCount, position, child);
    // A widget joining a subtree that is being destroyed goes with it.
    if (doomed)
        GuiManager::Doom(child);
    return childCount;
}

Widget* Widget::ChildAt(uint32_t i) const
{
    // The index is 1-based; 0 or anything past the count gives null.
    if (i == 0 || i > childCount)
        return nullptr;
    return children[i - 1];
}

void Widget::RemoveChild(Widget* child, bool destroy)
{
    int64_t index = IndexOf(child);
    // IndexOf is 0-based and RemoveChildAt 1-based, hence the + 1.
    if (index >= 0)
        RemoveChildAt(uint32_t(index) + 1, destroy);
}

void Widget::RemoveChildAt(uint32_t i, bool destroy)
{
    if (i == 0 || i > childCount)
        return;
    Widget* child = OrderedRemoveAt(children, childCount, i - 1);
    // Without destroy, the child is only unlisted, and its parent field still names this widget.
    if (destroy)
        GuiManager::Dispose(child);
}

void Widget::DeleteChildren()
{
    // The array is detached before disposing, so this widget lists no children while they are
    // disposed.
    Widget** list = children;
    uint32_t n = childCount;
    children = nullptr;
    childCount = 0;
    for (uint32_t i = 0; i < n; i++)
        GuiManager::Dispose(list[i]);
    ReallocBlock(list, 0, 0);
}

void Widget::SetParent(Widget* newParent)
{
    if (parent)
        parent->RemoveChild(this, false);
    if (newParent)
        newParent->AddChild(this);
    parent = newParent;
}

Widget* Widget::HitTest(int32_t px, int32_t py)
{
    if (!visible)
        return nullptr;
    // A zero-sized widget is a container that does not clip the test, and takes no tap itself.
    const bool sized = width != 0 && height != 0;
    // The edges are inclusive, so both x and x + width hit; 64-bit sums avoid overflow.
    if (sized && !(px >= x && int64_t(px) <= int64_t(x) + width && py >= y && int64_t(py) <= int64_t(y) + height))
        return nullptr;
    for (uint32_t i = childCount; i-- > 0;) {
        if (Widget* hit = children[i]->HitTest(px, py))
            return hit;
    }
    // A zero-sized widget returns only a hit on one of its children.
    return sized ? this : nullptr;
}

bool Widget::OnWheel(int32_t) { return false; }

void Widget::BringToFront()
{
    // Each node is moved to the end of its parent's list in turn, up to the root, stopping at a
    // doomed node. AddChild keeps onTop children last.
    for (Widget* node = this; node->parent && !node->doomed; node = node->parent) {
        Widget* p = node->parent;
        int64_t index = p->IndexOf(node);
        // Detach takes the 0-based index from IndexOf and does not dispose the node.
        if (index >= 0)
            p->Detach(uint32_t(index));
        p->AddChild(node);
    }
}

bool Widget::IsEnabled() const
{
    // Any disabled ancestor disables this widget as well.
    for (const Widget* node = this; node; node = node->parent) {
        if (!node->enabled)
            return false;
    }
    return true;
}

bool Widget::HasFocus() const
{
    GuiManager* manager = GuiManager::GetInstance();
    return manager && manager->Focused() == this;
}

bool Widget::IsDescendantOf(const Widget* other) const
{
    if (!other)
        return false;
    for (const Widget* node = this; node; node = node->parent) {
        if (node == other)
            return true;
    }
    return false;
}

void Widget::SetOnTop(bool flag)
{
    onTop = flag;
    // BringToFront reinserts the widget so the new flag decides its place among its siblings.
    BringToFront();
}

int64_t Widget::IndexOf(const Widget* child) const
{
    return OrderedIndexOf(children, childCount, child);
}

void Widget::Detach(uint32_t index)
{
    OrderedRemoveAt(children, childCount, index);
}
