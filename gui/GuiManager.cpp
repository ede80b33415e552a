/*
 * Implements input routing and deferred destruction. Each public entry point holds a CallScope and
 * EventSlot::Fire holds a HandlerScope, and both raise depth. Dispose dooms a subtree (marks it,
 * and clears it from every manager pointer and animation) and queues the widget in pending; the
 * queue is deleted only when the outermost CallScope exits at depth 0. Alive filters out doomed
 * widgets before any of them is stored or called, so handlers that destroy widgets during routing
 * leave no stale manager pointer.
 */
#include "gui/GuiManager.h"

#include "gui/Animation.h"
#include "gui/MessageBox.h"
#include "gui/OrderedArray.h"
#include "gui/Widget.h"

GuiManager* GuiManager::instance = nullptr;

GuiManager::CallScope::CallScope(GuiManager* m)
    : manager(m)
{
    manager->depth++;
}

GuiManager::CallScope::~CallScope()
{
    // Only the outermost scope frees; an inner one would delete widgets that an enclosing call may
    // still be using.
    manager->depth--;
    if (manager->depth == 0)
        manager->DestroyPending();
}

GuiManager::HandlerScope::HandlerScope()
    : manager(GuiManager::instance)
{
    if (manager)
        manager->depth++;
}

GuiManager::HandlerScope::~HandlerScope()
{
    // Only a manager call frees: the code that fired may still use its widget.
    if (manager)
        manager->depth--;
}

GuiManager::GuiManager(Painter* painter_)
    : painter(painter_)
{
    instance = this;
}

GuiManager::~GuiManager()
{
    // Widgets queued before teardown are freed first. tearingDown then makes AddAnimation delete
    // any animation added by a destructor instead of keeping it.
    DestroyPending();
    tearingDown = true;
    if (root) {
        Widget* r = root;
        root = nullptr;
        Dispose(r);
    }
    DestroyPending();
    // The remaining animations are deleted without being stepped, last first.
    while (animationCount > 0)
        RemoveAnimationAt(animationCount - 1);
    if (instance == this)
        instance = nullptr;
}

void GuiManager::SetRoot(Widget* widget)
{
    CallScope scope(this);
    // Setting the same root again changes nothing. A doomed widget is refused and leaves no root,
    // and the old root is disposed all the same.
    if (widget == root)
        return;
    Widget* old = root;
    root = Alive(widget) ? widget : nullptr;
    if (old)
        Dispose(old);
}

void GuiManager::Draw()
{
    CallScope scope(this);
    if (redraw && root)
        root->Draw();
}

void GuiManager::Update()
{
    CallScope scope(this);
    if (root) {
        StylusEvent e(focused);
        root->OnUpdate(&e);
    }
    // Animations step after the tree's update in the same call, so a widget doomed by an update
    // handler has already lost its animations.
    RunAnimations();
}

Widget* GuiManager::HitRoot(int32_t x, int32_t y) const
{
    return root ? root->HitTest(x, y) : nullptr;
}

bool GuiManager::PassesModal(int32_t x, int32_t y) const
{
    if (!modal)
        return true;
    // While a widget is modal, only hits on it or its descendants pass; a hit on empty space finds
    // nothing and is dropped.
    Widget* hit = HitRoot(x, y);
    return hit && hit->IsDescendantOf(modal);
}

void GuiManager::StylusDown(int32_t x, int32_t y, bool secondClick)
{
    CallScope scope(this);
    pressDropped = false;
    if (!PassesModal(x, y))
        return;
    if (secondClick) {
        Widget* hit = HitRoot(x, y);
        // The second press of a double click on an oncePerDoubleClick widget is swallowed, and
        // pressDropped makes StylusUp swallow its release as well.
        if (hit && hit->oncePerDoubleClick) {
            pressDropped = true;
            return;
        }
    }
    // A new press ends any capture; the captured widget gets a leave only when the press lands on
    // another widget.
    if (captured) {
        if (HitRoot(x, y) != captured) {
            StylusEvent e(hovered);
            captured->OnStylusLeave(&e);
        }
        captured = nullptr;
    }
    Widget* found = HitRoot(x, y);
    if (!found)
        return;
    if (found != hovered) {
        if (hovered) {
            StylusEvent e(hovered);
            hovered->OnStylusLeave(&e);
        }
        // Alive is checked after each handler call, because the leave handler may have doomed the
        // widget just found.
        hovered = Alive(found) ? found : nullptr;
    }
    if (Alive(found))
        SetFocus(found);
    // Focus moves before the press is delivered; this second check covers a focus handler that
    // destroyed the widget.
    if (Alive(found)) {
        StylusEvent e(found, x, y);
        found->OnStylusDown(&e);
    }
}

void GuiManager::StylusUp(int32_t x, int32_t y)
{
    CallScope scope(this);
    if (pressDropped) {
        pressDropped = false;
        return;
    }
    if (!PassesModal(x, y))
        return;
    if (captured) {
        StylusEvent e(captured, x, y);
        captured->OnStylusUp(&e);
        return;
    }
    if (Widget* found = HitRoot(x, y)) {
        StylusEvent e(found, x, y);
        found->OnStylusUp(&e);
    }
}

void GuiManager::StylusMove(int32_t x, int32_t y)
{
    CallScope scope(this);
    if (captured) {
        StylusEvent e(captured, x, y);
        captured->OnStylusMove(&e);
        return;
    }
    // Without a capture, a move first updates hover (leave, then enter) and then reaches the
    // widget under the pointer if it is still alive.
    Widget* found = FollowPointer(x, y);
    if (Alive(found)) {
        StylusEvent e(found, x, y);
        found->OnStylusMove(&e);
    }
}

void GuiManager::PointerHover(int32_t x, int32_t y)
{
    CallScope scope(this);
    if (!captured)
        FollowPointer(x, y);
}

Widget* GuiManager::FollowPointer(int32_t x, int32_t y)
{
    if (!root)
        return nullptr;
    Widget* found = root->HitTest(x, y);
    if (found != hovered) {
        if (hovered) {
            StylusEvent e(hovered, x, y);
            hovered->OnStylusLeave(&e);
        }
        // found may have been doomed by the leave handler; it then gets no enter and is not stored
        // as hovered.
        if (Alive(found)) {
            StylusEvent e(found, x, y);
            found->OnStylusEnter(&e);
        }
        hovered = Alive(found) ? found : nullptr;
    }
    return found;
}

void GuiManager::Wheel(int32_t x, int32_t y, int32_t notches)
{
    CallScope scope(this);
    if (notches == 0 || !PassesModal(x, y))
        return;
    // The walk goes up through Parent while each widget is alive; a disabled widget is passed over
    // and does not stop the walk.
    for (Widget* w = HitRoot(x, y); Alive(w); w = w->Parent())
        if (w->IsEnabled() && w->OnWheel(notches))
            return;
}

void GuiManager::KeyDown(int32_t key)
{
    CallScope scope(this);
    // The modal widget takes keys even when another widget has the focus.
    if (Widget* target = modal ? modal : focused) {
        KeyEvent e(target, key);
        target->OnKey(&e);
    }
}

void GuiManager::SetFocus(Widget* widget)
{
    CallScope scope(this);
    if (widget && (widget->noFocus || WidgetDoomed(widget)))
        return;
    Widget* old = focused;
    if (old) {
        FocusEvent e(old, widget);
        old->OnBlur(&e);
    }
    // The blur handler may doom either widget, so both are checked with Alive before the new focus
    // is stored and notified.
    focused = Alive(widget) ? widget : nullptr;
    if (focused) {
        FocusEvent e(focused, Alive(old) ? old : nullptr);
        focused->OnFocus(&e);
    }
}

void GuiManager::SetModal(Widget* widget)
{
    CallScope scope(this);
    modal = Alive(widget) ? widget : nullptr;
    // The capture ends before the release is delivered, so a handler that changes the modal
    // state again cannot deliver it twice.
    if (Widget* c = captured) {
        captured = nullptr;
        StylusEvent e(c);
        c->OnStylusUp(&e);
    }
}

void GuiManager::ForgetWidget(Widget* widget)
{
    if (!widget)
        return;
    if (modal == widget)
        modal = nullptr;
    if (focused == widget)
        focused = nullptr;
    if (captured == widget)
        captured = nullptr;
    if (hovered == widget)
        hovered = nullptr;
    if (popup == widget)
        popup = nullptr;
    for (uint32_t i = animationCount; i-- > 0;) {
        Animation* a = animations[i];
        if (a->widget != widget)
            continue;
        a->widget = nullptr;
        // While the list is being stepped the loop deletes it; otherwise it goes now.
        if (steppingAnimations)
            a->finished = 1;
        else
            RemoveAnimationAt(i);
    }
}

bool GuiManager::RaisePopup(MessageBox* box)
{
    box->BringToFront();
    SetModal(box);
    // BringToFront and SetModal can fire handlers; when one of them dooms the box, the caller
    // neither fills it nor keeps it.
    return Alive(box);
}

void GuiManager::KeepPopup(MessageBox* box)
{
    box->closed.Bind(&GuiManager::OnPopupClosed, this);
    popup = box;
    captured = nullptr;
}

void GuiManager::ShowMessageBox(const WideString& text)
{
    CallScope scope(this);
    if (popup || !root)
        return;
    captured = nullptr;
    auto* box = new MessageBox(root);
    if (!RaisePopup(box))
        return;
    box->SetText(text);
    KeepPopup(box);
}

void GuiManager::ShowTitledMessageBox(const WideString& title, const WideString& body)
{
    CallScope scope(this);
    if (popup || !root)
        return;
    auto* box = new TitledMessageBox(root, title, body);
    if (RaisePopup(box))
        KeepPopup(box);
}

void GuiManager::ShowCheckMessageBox(const WideString& text, const WideString& checkCaption, uint8_t* flag)
{
    CallScope scope(this);
    if (popup || !root)
        return;
    auto* box = new CheckMessageBox(root);
    if (!RaisePopup(box))
        return;
    box->SetText(text);
    box->SetCheckLabel(checkCaption);
    box->flag = flag;
    KeepPopup(box);
}

void GuiManager::SetPopupText(const WideString& text)
{
    CallScope scope(this);
    if (popup)
        popup->SetText(text);
}

int32_t GuiManager::OnPopupClosed(WidgetEvent* event)
{
    CallScope scope(this);
    Widget* box = event ? event->sender : nullptr;
    if (!root || !Alive(box))
        return 1;
    if (root->IndexOf(box) >= 0) {
        root->RemoveChild(box, true);
    } else if (box == popup) {
        // Moved elsewhere by a handler: it goes all the same.
        if (Widget* p = box->Parent(); p && p->IndexOf(box) >= 0)
            p->Detach(uint32_t(p->IndexOf(box)));
        Dispose(box);
    }
    return 1;
}

void GuiManager::SetCapture(Widget* widget)
{
    captured = Alive(widget) ? widget : nullptr;
}

void GuiManager::ReleaseCapture(Widget* widget)
{
    if (captured == widget)
        captured = nullptr;
}

void GuiManager::AddAnimation(Animation* animation)
{
    if (!animation)
        return;
    // An animation that arrives during teardown or for a doomed widget is deleted at once, so none
    // is kept for a dying widget.
    if (tearingDown || (animation->widget && WidgetDoomed(animation->widget))) {
        delete animation;
        return;
    }
    OrderedInsert(animations, animationCount, animationCount, animation);
}

void GuiManager::RemoveAnimationAt(uint32_t i)
{
    delete OrderedRemoveAt(animations, animationCount, i);
}

void GuiManager::RunAnimations()
{
    CallScope scope(this);
    if (animationCount == 0) {
        animating = 0;
        return;
    }
    steppingAnimations = true;
    // Animations added by handlers during this frame wait for the next one.
    uint32_t n = animationCount;
    uint32_t i = 0;
    // i advances only past kept entries, and visited limits the loop to the count taken before
    // stepping. For example, with 3 animations where the first finishes, index 0 is removed and
    // the former second and third are stepped at indexes 0 and 1.
    for (uint32_t visited = 0; visited < n && i < animationCount; visited++) {
        Animation* a = animations[i];
        if (a->widget)
            a->Step();
        if (!a->widget || a->IsFinished())
            RemoveAnimationAt(i);
        else
            i++;
    }
    steppingAnimations = false;
    // Animations whose widgets were forgotten after their step in this frame.
    for (uint32_t j = animationCount; j-- > 0;) {
        if (!animations[j]->widget)
            RemoveAnimationAt(j);
    }
}

void GuiManager::DestroyPending()
{
    // Nothing is freed inside a manager call or event firing; the outermost CallScope calls this
    // again at depth 0.
    if (depth > 0)
        return;
    // Destructors may hand over more widgets; they join the list and go in the same loop.
    depth++;
    for (size_t i = 0; i < pending.size(); i++)
        delete pending[i];
    pending.clear();
    depth--;
}

bool GuiManager::WidgetDoomed(const Widget* widget)
{
    return widget->doomed != 0;
}

void GuiManager::Doom(Widget* widget)
{
    if (!widget)
        return;
    if (instance) {
        // A release fired on the walk may hand widgets over; they wait for the next call.
        HandlerScope hold;
        instance->DoomTree(widget);
        return;
    }
    widget->doomed = 1;
    for (uint32_t i = 0; i < widget->childCount; i++)
        Doom(widget->children[i]);
}

void GuiManager::DoomTree(Widget* widget)
{
    widget->doomed = 1;
    if (modal == widget)
        SetModal(nullptr);
    // Ending the modal state releases the capture, and that handler may take children out
    // or move them: after such a change the scan starts again and passes the doomed ones.
    for (uint32_t i = 0; i < widget->childCount;) {
        Widget* child = widget->children[i];
        if (!child->doomed)
            DoomTree(child);
        // Example: a handler took child 0 out while it was being doomed, so children[0] is now
        // another widget and the scan restarts at 0. Doomed children are skipped, so the scan
        // ends.
        if (i < widget->childCount && widget->children[i] == child)
            i++;
        else
            i = 0;
    }
    ForgetWidget(widget);
}

void GuiManager::Dispose(Widget* widget)
{
    // The disposed mark makes a repeated Dispose of the same widget neither queue it nor delete it
    // again.
    if (!widget || widget->disposed)
        return;
    widget->disposed = 1;
    GuiManager* m = instance;
    if (!m) {
        delete widget;
        return;
    }
    // Handlers fired on the walk may hand over more widgets, this one's ancestors among them:
    // nothing is freed before the walk ends; outside any manager call, all go on return.
    CallScope scope(m);
    if (!widget->doomed)
        m->DoomTree(widget);
    m->pending.push_back(widget);
}
