#pragma once
// GuiManager: the per-screen owner of a widget tree. It routes stylus and key input (hit test,
// capture, hover, focus, modal popups), runs the slide animations once per frame, and holds the
// painter that every renderer draws through. One manager exists at a time; widgets reach it
// through GetInstance.
//
// Destruction is deferred: a widget handed over for destruction (RemoveChild with destroy,
// DeleteChildren, a closing popup) is forgotten at once, so no pointer of the manager refers to
// it and routing never touches it again, and it is freed when the outermost manager call returns
// (or at once when no manager call or handler runs).
#include "foundation/WideString.h"

#include <cstdint>
#include <vector>

class Animation;
class MessageBox;
class Painter;
class Widget;
class WidgetEvent;

class GuiManager {
public:
    // Becomes the instance.
    explicit GuiManager(Painter* painter);
    GuiManager(const GuiManager&) = delete;
    GuiManager& operator=(const GuiManager&) = delete;
    // Deletes the tree and every animation (without stepping it); clears the instance.
    ~GuiManager();

    // The manager of the current screen, or null.
    static GuiManager* GetInstance() { return instance; }

    // Stores the root; the manager owns it from then on (a previous root is destroyed).
    void SetRoot(Widget* widget);
    // Draws the tree once something asked for a redraw.
    void Draw();
    // Once per frame: the tree's update, then the animations.
    void Update();
    // Stylus input in screen pixels. secondClick: the press is the second of a double click,
    // dropped with its release where it lands on a widget marked oncePerDoubleClick.
    void StylusDown(int32_t x, int32_t y, bool secondClick = false);
    void StylusUp(int32_t x, int32_t y);
    void StylusMove(int32_t x, int32_t y);
    // The pointer moved without the stylus touching: enter and leave follow it, no widget gets a
    // stylus move (nothing is dragged), and a captured widget gets nothing.
    void PointerHover(int32_t x, int32_t y);
    // The mouse wheel at (x, y): offered to the widget under it, then to each ancestor, until one
    // takes it; presses outside an open popup's subtree would be dropped, and so is the wheel.
    void Wheel(int32_t x, int32_t y, int32_t notches);
    // A key press (virtual-key code): to the modal widget, else to the focused one.
    void KeyDown(int32_t key);
    // Moves the focus (null clears it); refused for a noFocus widget.
    void SetFocus(Widget* widget);
    // Makes a widget modal (null ends the modal state) and ends any capture.
    void SetModal(Widget* widget);
    // Clears every pointer of the manager that refers to the widget and drops the animations
    // that move it.
    void ForgetWidget(Widget* widget);

    // Opens a modal message box; ignored while a popup is open or without a root.
    void ShowMessageBox(const WideString& text);
    // Opens a modal titled message box; ignored while a popup is open or without a root.
    void ShowTitledMessageBox(const WideString& title, const WideString& body);
    // Opens a modal box with a check item whose state is copied into *flag; ignored while a
    // popup is open or without a root.
    void ShowCheckMessageBox(const WideString& text, const WideString& checkCaption, uint8_t* flag);
    // Replaces the text of the open popup; nothing when none is open.
    void SetPopupText(const WideString& text);
    // Bound to the popup's closed event: removes and destroys the box.
    int32_t OnPopupClosed(WidgetEvent* event);

    void RequestRedraw() { redraw = 1; }
    bool NeedsRedraw() const { return redraw != 0; }
    // Appends an animation and takes ownership; animating is not touched.
    void AddAnimation(Animation* animation);
    // Steps every animation once, oldest first, deleting the finished ones; clears animating
    // when the list is empty.
    void RunAnimations();
    uint32_t AnimationCount() const { return animationCount; }
    Animation* AnimationAt(uint32_t i) const { return i < animationCount ? animations[i] : nullptr; }
    // Set by the screens while their page animations run.
    void SetAnimating(bool flag) { animating = flag; }
    bool IsAnimating() const { return animating != 0; }

    // A widget takes every stylus move and release until it releases the capture itself.
    void SetCapture(Widget* widget);
    // Ends the capture when widget holds it.
    void ReleaseCapture(Widget* widget);

    Painter* GetPainter() const { return painter; }
    Widget* Root() const { return root; }
    Widget* Focused() const { return focused; }
    Widget* Hovered() const { return hovered; }
    Widget* Captured() const { return captured; }
    Widget* Modal() const { return modal; }
    MessageBox* Popup() const { return popup; }

    // The painter of the current manager, or null.
    static Painter* CurrentPainter() { return instance ? instance->painter : nullptr; }

    // Frees the widgets whose destruction waits; nothing while a manager call is running.
    void DestroyPending();
    uint32_t PendingCount() const { return uint32_t(pending.size()); }

    // Hands a detached widget over for destruction: forgotten now, freed now or when the
    // outermost manager call returns. Without a manager it is deleted at once.
    static void Dispose(Widget* widget);
    // Marks a subtree as being destroyed and forgets each of its widgets.
    static void Doom(Widget* widget);

    // Held by every event firing: destruction waits until the manager's outermost call ends.
    class HandlerScope {
    public:
        HandlerScope();
        ~HandlerScope();
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;

    private:
        GuiManager* manager;
    };

private:
    // Held by every public entry point; the outermost one frees the pending widgets on return.
    class CallScope {
    public:
        explicit CallScope(GuiManager* m);
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        GuiManager* manager;
    };

    void DoomTree(Widget* widget);
    // True for a widget that may still be stored or called.
    static bool Alive(const Widget* widget) { return widget && !WidgetDoomed(widget); }
    static bool WidgetDoomed(const Widget* widget);
    Widget* HitRoot(int32_t x, int32_t y) const;
    // True when a press or release at (x, y) passes the modal filter.
    bool PassesModal(int32_t x, int32_t y) const;
    // Leave and enter events when the widget under the pointer changed; the widget found.
    Widget* FollowPointer(int32_t x, int32_t y);
    // Brings a new box to the front and makes it modal; false when a handler destroyed it.
    bool RaisePopup(MessageBox* box);
    // Binds the box's closed event and makes it the popup.
    void KeepPopup(MessageBox* box);
    void RemoveAnimationAt(uint32_t i);

    static GuiManager* instance;

    uint8_t animating = 0;
    Animation** animations = nullptr;
    uint32_t animationCount = 0;
    Painter* painter = nullptr;
    Widget* root = nullptr;
    Widget* focused = nullptr;
    Widget* hovered = nullptr;
    Widget* captured = nullptr;
    Widget* modal = nullptr;
    uint8_t redraw = 0;
    MessageBox* popup = nullptr;
    bool pressDropped = false;     // the last press was dropped: so is its release

    uint32_t depth = 0;            // nesting of manager calls and event firings
    bool steppingAnimations = false;
    bool tearingDown = false;
    std::vector<Widget*> pending;  // doomed widgets waiting to be freed
};
